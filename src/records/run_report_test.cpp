/*
 * Gathers a report of two files through StartRunReport, RecordInReport and EndRunReport, then
 * checks the page on disk, the text on standard error and the names left in the directory. Calls
 * are made to fail by swapping function pointers in the tables outputCalls, outputCheckCalls and
 * reportCalls. The pointers take lambdas without captures, so the replacements share state with
 * the tests through the globals callsMade, kindShown and deviceFile. The tables are global too, so
 * what one case replaces has to be put back before the next case runs.
 */
#include "records/run_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/output_checks.h"
#include "document/output_file.h"
#include "document/xml_engine.h"
#include "options/run_options.h"
#include "places/run_inputs.h"
#include "support/program_runner.h"
#include "support/svg_elements.h"

namespace {

const std::string kEarlierPage = "an earlier page\n";

// PathsOf marks the input as linked because the message is not empty, and the document because the
// status is kWritten, so neither file has to exist on disk.
FileOutcome WrittenTo(const std::string& document) {
  FileOutcome outcome;
  outcome.status = FileStatus::kWritten;
  outcome.outputPath = document;
  outcome.consoleName = "a.nek";
  outcome.message = "-> 'a.nek.tvnek'";
  outcome.counts.built = true;
  outcome.counts.places = 2;
  return outcome;
}

// The replaced call fails with EIO; for the file without a name, with
// EOPNOTSUPP, which makes the page a named file instead.
int callsMade = 0;
int FailingOpen(int, const char*, int, mode_t) {
  ++callsMade;
  errno = EIO;
  return -1;
}

std::vector<SvgElement> PictureLinks(const std::string& page) {
  std::vector<SvgElement> links;
  // The class is looked for before at() reads it, since at() throws for a link that has none.
  for (const SvgElement& link : SvgElementsTagged(SvgElements(page), "a"))
    if (link.attributes.count("class") != 0 && link.attributes.at("class") == "picture")
      links.push_back(link);
  return links;
}

class RunReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine is started by the first test that finds no domImplementation; later tests in the
    // process reuse it.
    ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
    saved_ = outputCalls;
    savedChecks_ = outputCheckCalls;
    callsMade = 0;
  }
  // This also runs when an ASSERT ends a test early, so a failing call cannot leak into the next
  // test.
  void TearDown() override {
    outputCalls = saved_;
    outputCheckCalls = savedChecks_;
  }

  // A run of two files, whose documents are under sub/, with the report
  // at page and the options in options_; what EndRunReport answered and
  // what standard error said.
  struct ReportedRun {
    bool ended = false;
    std::string standardError;
  };
  // Standard error is captured before StartRunReport, since a path that is refused at the start is
  // reported there and not by EndRunReport.
  ReportedRun Run(const std::string& page) {
    ReportedRun run;
    ::testing::internal::CaptureStderr();
    StartRunReport(page);
    RecordInReport(options_, DescribeInput(options_, "sub/a.nek", false), WrittenTo(work_ / "sub/a.nek.tvnek"));
    // Its outputPath stays empty, so PictureLink and PathsOf give this row neither a picture nor a
    // document to link.
    FileOutcome failed;
    failed.failureLine = 3;
    failed.failureReason = "place description line does not match";
    RecordInReport(options_, DescribeInput(options_, "sub/b.nek", false), failed);
    // The page takes its totals from this summary and not from the recorded rows, so the two files
    // are counted here by hand.
    RunSummary summary;
    CountFile(summary, FileStatus::kWritten);
    CountFile(summary, FileStatus::kFailed);
    summary.seconds = 0.5;
    run.ended = EndRunReport(summary, 0);
    run.standardError = ::testing::internal::GetCapturedStderr();
    return run;
  }

  TemporaryDirectory work_;
  OutputCalls saved_;
  OutputCheckCalls savedChecks_;
  RunOptions options_;
};

TEST_F(RunReportTest, PageLinksEachPictureRelativeToItself) {
  options_.drawPictures = true;
  mkdir((work_ / "pages").c_str(), 0755);
  // The detour through ".." shows that links start from the cleaned directory. From pages/ the way
  // to sub/ is "../sub/"; counted from the uncleaned path it would climb too far.
  const ReportedRun run = Run(work_ / "pages/../pages/run.html");
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.standardError, "");
  const std::string page = ReadFileBytes(work_ / "pages/run.html");
  ASSERT_EQ(XmlWellFormednessError(page), "");
  const std::vector<SvgElement> links = PictureLinks(page);
  ASSERT_EQ(links.size(), 1u) << "the file that failed has no picture";
  EXPECT_EQ(links[0].attributes.at("href"), "../sub/a.nek.svg");
  bool documentLinked = false;
  for (const SvgElement& link : SvgElementsTagged(SvgElements(page), "a"))
    documentLinked = documentLinked || link.attributes.at("href") == "../sub/a.nek.tvnek";
  EXPECT_TRUE(documentLinked) << "the written document is linked as its picture is";
  // Two files were recorded, so one of the three rows belongs to no file.
  EXPECT_EQ(SvgElementsTagged(SvgElements(page), "tr").size(), 3u);
  // A temporary file left behind by the commit would show up in this list.
  EXPECT_EQ(ListDirectory(work_ / "pages"), std::vector<std::string>{"run.html"});
}

TEST_F(RunReportTest, WithoutPicturesNoneIsLinked) {
  // options_ is left as constructed, and PictureLink returns an empty link unless drawPictures is
  // set.
  const ReportedRun run = Run(work_ / "run.html");
  EXPECT_TRUE(run.ended);
  EXPECT_TRUE(PictureLinks(ReadFileBytes(work_ / "run.html")).empty());
}

// A page that cannot be made is said once, with its reason, and leaves an
// earlier page as it was; a system without files without names gets a
// named one.
TEST_F(RunReportTest, EveryFailingCallIsSaidAndLeavesAnEarlierPage) {
  static const struct {
    const char* what;
    void (*install)();
    bool ended;
    // What follows the page's path in the message, empty when nothing may be said.
    const char* said;
  } kCases[] = {
      {"no right to the directory",
       [] {
         // The right to the directory is checked in StartRunReport, which clears reportPossible.
         // RecordInReport then adds no row and EndRunReport returns false without a second
         // message.
         outputCheckCalls.access = [](int, const char*, int, int) {
           ++callsMade;
           errno = EACCES;
           return -1;
         };
       },
       false, ": Permission denied\n"},
      {"no file without a name", [] {
         // WritePage sets needsNamed only after a failed commit, so the run can succeed here only
         // if BeginOutput itself turns to a named file.
         outputCalls.openUnnamed = [](int, const char*, int, mode_t) {
           ++callsMade;
           errno = EOPNOTSUPP;
           return -1;
         };
       },
       true, ""},
      {"the file without a name", [] { outputCalls.openUnnamed = FailingOpen; }, false,
       ": Input/output error\n"},
      {"no name for the file", [] {
         // The commit fails after the page was written in full. EndRunReport then sees needsNamed
         // and writes the whole page again with WritePage(true).
         outputCalls.link = [](int, const char*, int, const char*, int) {
           ++callsMade;
           errno = EPERM;
           return -1;
         };
       },
       true, ""},
      {"a full disk", [] {
         // WritePageText returns false only when memory runs out, so the ENOSPC has to come back
         // through the error of CommitOutput.
         outputCalls.write = [](const void*, size_t, size_t, FILE*) -> size_t {
           ++callsMade;
           errno = ENOSPC;
           return 0;
         };
       },
       false, ": No space left on device\n"},
      {"the rename", [] {
         // An earlier page stands at the path, so the finished file is renamed over it; when that
         // fails, its temporary name must be gone as well.
         outputCalls.rename = [](int, const char*, int, const char*) {
           ++callsMade;
           errno = EXDEV;
           return -1;
         };
       },
       false, ": Invalid cross-device link\n"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    WriteFileBytes(work / "run.html", kEarlierPage);
    callsMade = 0;
    row.install();
    const ReportedRun run = Run(work / "run.html");
    // Both tables are put back before the checks, so a failed expectation cannot leave a replaced
    // call behind for the next case.
    outputCalls = saved_;
    outputCheckCalls = savedChecks_;

    EXPECT_GT(callsMade, 0) << "the call was never made";
    EXPECT_EQ(run.ended, row.ended);
    // Comparing the whole text also proves that the failure is said once, not at the start and
    // again at the end.
    EXPECT_EQ(run.standardError,
              row.said[0] == 0 ? std::string() : "nek2travix: " + work / "run.html" + row.said);
    EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{"run.html"});
    const std::string page = ReadFileBytes(work / "run.html");
    if (row.ended) {
      EXPECT_EQ(XmlWellFormednessError(page), "");
    } else {
      EXPECT_EQ(page, kEarlierPage);
    }
  }
}

// What the seam shows at the page's path, and the file a device opened
// there is.
mode_t kindShown = 0;
std::string deviceFile;

// A page named by a descriptor, or at a device or FIFO, is written into
// it from where its offset stands, never renamed over it; a socket, and
// each call that fails, is said with its reason.
TEST_F(RunReportTest, PageIntoADescriptorOrDeviceIsWrittenIntoIt) {
  static const struct {
    const char* what;
    // The page's path: the descriptor's name, else a device at "@device".
    bool named;
    // The file type the replaced status call reports; 0 keeps what stat found, as the descriptor
    // cases need, where the name alone decides that the page is written into.
    mode_t kind;
    void (*install)();
    const char* said;
  } kCases[] = {
      {"a descriptor", true, 0, [] {}, ""},
      {"a character device", false, S_IFCHR, [] {}, ""},
      {"a FIFO", false, S_IFIFO, [] {}, ""},
      {"a socket", false, S_IFSOCK, [] {}, ": No such device or address\n"},
      {"a descriptor that cannot be duplicated", true, 0,
       [] {
         // WritePageInto reads errno right after a negative descriptor, so the value set here is
         // the reason printed.
         reportCalls.duplicate = [](int) {
           ++callsMade;
           errno = EMFILE;
           return -1;
         };
       },
       ": Too many open files\n"},
      {"a device that cannot be opened", false, S_IFCHR,
       [] {
         reportCalls.open = [](const char*, int) {
           ++callsMade;
           errno = EACCES;
           return -1;
         };
       },
       ": Permission denied\n"},
      {"a full device", false, S_IFCHR,
       [] {
         // The device opens without error, so the failure comes to light when EndOutputInto
         // finishes the page.
         outputCalls.write = [](const void*, size_t, size_t, FILE*) -> size_t {
           ++callsMade;
           errno = ENOSPC;
           return 0;
         };
       },
       ": No space left on device\n"},
  };
  // TearDown does not restore this table, so the loop does so after each run.
  const ReportCalls savedReport = reportCalls;
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    deviceFile = work / "device";
    WriteFileBytes(deviceFile, "before\n");
    kindShown = row.kind;
    // A duplicate shares the open file and its flags, so O_APPEND puts the page after the text
    // already there.
    const int descriptor = open(deviceFile.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(descriptor, 0);
    const std::string page =
        row.named ? "/dev/fd/" + std::to_string(descriptor) : work / "at-device";
    // Nothing exists at "at-device", so stat fails there; the replacement fills in st_mode and
    // answers 0 as if a device stood at the path.
    reportCalls.status = [](const char* path, struct stat* status) {
      const int found = stat(path, status);
      if (kindShown == 0) return found;
      status->st_mode = kindShown | 0666;
      return 0;
    };
    // A device has no offset to start from; the file stands in for it.
    reportCalls.open = [](const char*, int flags) {
      return open(deviceFile.c_str(), flags | O_APPEND);
    };
    callsMade = 0;
    row.install();
    const ReportedRun run = Run(page);
    reportCalls = savedReport;
    outputCalls = saved_;
    // The descriptor has to stay open until the run is over, since the page's path names it by
    // number.
    close(descriptor);

    EXPECT_EQ(run.ended, row.said[0] == 0);
    EXPECT_EQ(run.standardError,
              row.said[0] == 0 ? std::string() : "nek2travix: " + page + row.said);
    EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{"device"})
        << "nothing is made or renamed at the page's path";
    const std::string written = ReadFileBytes(deviceFile);
    // An ASSERT, because substr(7) below needs the 7 bytes of "before\n" to be there.
    ASSERT_EQ(written.compare(0, 7, "before\n"), 0);
    if (row.said[0] == 0) {
      // What follows the old text must be a whole page by itself.
      EXPECT_EQ(XmlWellFormednessError(written.substr(7)), "");
    } else if (row.kind != S_IFSOCK) {
      // The socket is left out because StartRunReport refuses it with ENXIO before any replaced
      // call could be made.
      EXPECT_GT(callsMade, 0) << "the call was never made";
    }
  }
}

}  // namespace
