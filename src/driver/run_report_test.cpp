/*
 * Builds the report page of a made-up run and checks the page, the answer of EndRunReport and the
 * text on standard error. The tests go through the fixture's Run, which starts the report, records
 * one written and one failed file and then ends it. No conversion takes place: the outcomes are
 * filled in by hand. Failures are injected by replacing entries of the global outputCalls, which
 * the fixture saves before each test and puts back afterwards.
 */
#include "driver/run_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/output_file.h"
#include "document/xml_engine.h"
#include "driver/command_line.h"
#include "support/program_runner.h"
#include "support/svg_elements.h"

namespace {

const std::string kEarlierPage = "an earlier page\n";

// Only the path is handed over; no test here makes sub/ or the document, so a link to the picture
// has to come from the path's text.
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
// The counter is a global because the replacements are plain function pointers, and a lambda that
// captures does not convert to one.
int FailingOpen(int, const char*, int, mode_t) {
  ++callsMade;
  errno = EIO;
  return -1;
}

class RunReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine is started once per process; a later test finds domImplementation set and skips
    // the start.
    ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
    saved_ = outputCalls;
    callsMade = 0;
  }
  void TearDown() override { outputCalls = saved_; }

  // A run of two files, whose documents are under sub/, with the report
  // at page and the options in options_; what EndRunReport answered and
  // what standard error said.
  struct ReportedRun {
    bool ended = false;
    std::string standardError;
  };
  ReportedRun Run(const std::string& page) {
    ReportedRun run;
    ::testing::internal::CaptureStderr();
    StartRunReport(page);
    RecordInReport(options_, "sub/a.nek", WrittenTo(work_ / "sub/a.nek.tvnek"));
    FileOutcome failed;
    failed.failureLine = 3;
    failed.failureReason = "place description line does not match";
    RecordInReport(options_, "sub/b.nek", failed);
    // The summary is counted apart from the records, so these two statuses must be kept in step
    // with the two outcomes above.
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
  RunOptions options_;
};

TEST_F(RunReportTest, PageLinksEachPictureRelativeToItself) {
  options_.drawPictures = true;
  mkdir((work_ / "pages").c_str(), 0755);
  // The detour checks that the path is resolved before the link is made: from pages/ one step up
  // reaches sub/, while counting the components as written would give three.
  const ReportedRun run = Run(work_ / "pages/../pages/run.html");
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.standardError, "");
  const std::string page = ReadFileBytes(work_ / "pages/run.html");
  ASSERT_EQ(XmlWellFormednessError(page), "");
  const std::vector<SvgElement> links = SvgElementsTagged(SvgElements(page), "a");
  ASSERT_EQ(links.size(), 1u) << "the file that failed has no picture";
  EXPECT_EQ(links[0].attributes.at("href"), "../sub/a.nek.svg");
  EXPECT_EQ(SvgElementsTagged(SvgElements(page), "tr").size(), 3u);
  EXPECT_EQ(ListDirectory(work_ / "pages"), std::vector<std::string>{"run.html"});
}

TEST_F(RunReportTest, WithoutPicturesNoneIsLinked) {
  const ReportedRun run = Run(work_ / "run.html");
  EXPECT_TRUE(run.ended);
  EXPECT_TRUE(SvgElementsTagged(SvgElements(ReadFileBytes(work_ / "run.html")), "a").empty());
}

// A page that cannot be made is said once, with its reason, and leaves an
// earlier page as it was; a system without files without names gets a
// named one.
TEST_F(RunReportTest, EveryFailingCallIsSaidAndLeavesAnEarlierPage) {
  // An empty said means silence; otherwise it is what follows the page's path in the message.
  static const struct {
    const char* what;
    void (*install)();
    bool ended;
    const char* said;
  } kCases[] = {
      {"no right to the directory",
       [] {
         outputCalls.access = [](int, const char*, int, int) {
           ++callsMade;
           errno = EACCES;
           return -1;
         };
       },
       false, ": Permission denied\n"},
      {"no file without a name", [] {
         // The errno decides: EOPNOTSUPP here still yields a page, while EIO from the same call in
         // the next row gives it up.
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
         outputCalls.link = [](int, const char*, int, const char*, int) {
           ++callsMade;
           errno = EPERM;
           return -1;
         };
       },
       true, ""},
      {"a full disk", [] {
         // The return type is spelled out because a bare 0 would make the lambda return int, which
         // does not fit the pointer.
         outputCalls.write = [](const void*, size_t, size_t, FILE*) -> size_t {
           ++callsMade;
           errno = ENOSPC;
           return 0;
         };
       },
       false, ": No space left on device\n"},
      {"the rename", [] {
         // Linking cannot replace an existing name, so the earlier page makes this call necessary.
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
    // Restored before the checks, so that each row breaks one call only.
    outputCalls = saved_;

    EXPECT_GT(callsMade, 0) << "the call was never made";
    EXPECT_EQ(run.ended, row.ended);
    // Comparing the whole text also catches a reason said twice.
    EXPECT_EQ(run.standardError,
              row.said[0] == 0 ? std::string() : "nek2travix: " + work / "run.html" + row.said);
    // A temporary file left behind would show up as a second entry.
    EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{"run.html"});
    const std::string page = ReadFileBytes(work / "run.html");
    if (row.ended) {
      EXPECT_EQ(XmlWellFormednessError(page), "");
    } else {
      EXPECT_EQ(page, kEarlierPage);
    }
  }
}

}  // namespace
