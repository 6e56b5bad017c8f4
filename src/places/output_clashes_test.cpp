/*
 * Checks the clash rules on real files and links made in temporary directories, with single
 * entries of clashCalls replaced where a test needs an inode, a failure or a standard output of
 * its own choosing. The table tests build a directory for each row, run the row's shell setup in
 * it, make the check and compare both the result and the exact complaint. Each test that replaces
 * an entry saves clashCalls first and puts it back before its expectations, since the table of
 * calls is shared by the whole program.
 */
#include "places/output_clashes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/arrstr.h>

#include "options/run_options.h"
#include "places/run_inputs.h"
#include "readers/file_names.h"
#include "support/program_runner.h"
#include "support/twin_files.h"

namespace {

// One row of the table: what is done to the work directory, the report path to check and the
// outcome. An empty complaint also stands for the expected result true, so the two cannot disagree
// within a row.
struct ClashCase {
  const char* what;
  // Run in the work directory before the check.
  const char* setup;
  const char* path;
  bool pictures;
  // The complaint, with '@' for the work directory; empty when the path
  // stands apart.
  const char* complaint;
  // How @/other is looked up: with @/a.nek's inode on its device or on
  // another one, or as it is.
  TwinDevice other = TwinDevice::kNone;
};

// The batch is @/a.nek and @/sub/b.nek; the log is @/run.jsonl.
TEST(OutputClashes, ARunFileInThePlaceOfAnotherFileOfTheRunIsNamed) {
  // Rows on files to come rest on directory and name. For @/none/a.nek.tvnek the name equals that
  // of a document, but the directory cannot be looked at, so it stands apart. With link leading to
  // sub/second and that to ../run.jsonl, the path followed ends at sub/../run.jsonl, whose
  // directory is the work directory and whose name is that of the log.
  static const ClashCase kCases[] = {
      {"apart", "", "@/page.html", true, ""},
      {"an input", "", "@/a.nek", false, "The report '@/a.nek' is the input '@/a.nek' of the batch."},
      {"an input by another name", "", "@/sub/../a.nek", false,
       "The report '@/sub/../a.nek' is the input '@/a.nek' of the batch."},
      {"a link to an input", "ln -s sub/b.nek link", "@/link", false,
       "The report '@/link' is the input '@/sub/b.nek' of the batch."},
      {"a document to come", "", "@/sub/b.nek.tvnek", false,
       "The report '@/sub/b.nek.tvnek' is the document '@/sub/b.nek.tvnek' of the batch."},
      {"a document there", "touch a.nek.tvnek", "@/a.nek.tvnek", false,
       "The report '@/a.nek.tvnek' is the document '@/a.nek.tvnek' of the batch."},
      {"a picture to come", "", "@/sub/b.nek.svg", true,
       "The report '@/sub/b.nek.svg' is the picture '@/sub/b.nek.svg' of the batch."},
      {"a picture name without pictures", "", "@/sub/b.nek.svg", false, ""},
      {"the log", "", "@/sub/../run.jsonl", true,
       "The report '@/sub/../run.jsonl' is the log '@/run.jsonl' of the run."},
      {"the same name in another directory", "", "@/sub/a.nek", true, ""},
      {"in a directory not there", "", "@/none/a.nek.tvnek", true, ""},
      {"a file with an input's inode on its device", "touch other", "@/other", false,
       "The report '@/other' is the input '@/a.nek' of the batch.", TwinDevice::kModels},
      {"a file with an input's inode on another device", "touch other", "@/other", false, "",
       TwinDevice::kAnother},
      {"a dangling link to a document's place", "ln -s sub/b.nek.tvnek link", "@/link", false,
       "The report '@/link' is the document '@/sub/b.nek.tvnek' of the batch."},
      {"a dangling link by its absolute path to a picture's place",
       "ln -s \"$PWD/sub/b.nek.svg\" link", "@/link", true,
       "The report '@/link' is the picture '@/sub/b.nek.svg' of the batch."},
      {"a dangling link to a dangling link to the log's place",
       "ln -s ../run.jsonl sub/second && ln -s sub/second link", "@/link", true,
       "The report '@/link' is the log '@/run.jsonl' of the run."},
      {"the place a dangling log would make", "ln -s page.html run.jsonl", "@/page.html", true,
       "The report '@/page.html' is the log '@/run.jsonl' of the run."},
      {"a dangling link to a place of its own", "ln -s page.html link", "@/link", true, ""},
      {"a loop of links", "ln -s loop loop", "@/loop", true, ""},
  };
  // Taken once, before any row changes clashCalls, so each row can restore the same calls.
  const ClashCalls saved = clashCalls;
  for (const ClashCase& row : kCases) {
    SCOPED_TRACE(row.what);
    // Each row has its own directory, because several setups make a link under the same name and
    // ln -s fails when the name is taken.
    TemporaryDirectory work;
    mkdir((work / "sub").c_str(), 0755);
    WriteFileBytes(work / "a.nek", kNetHeader);
    WriteFileBytes(work / "sub/b.nek", kNetHeader);
    // An empty setup becomes true, since the shell rejects a command line that ends in &&. A
    // failure here leaves the test while clashCalls still holds the real calls.
    ASSERT_EQ(system(("cd '" + work.path() + "' && " + (row.setup[0] ? row.setup : "true")).c_str()), 0);
    // Replaces every '@', not just the first, because a complaint names two paths. text is taken
    // by value, so the row itself stays as it is.
    auto atWork = [&work](std::string text) {
      for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
        text.replace(at, 1, work.path());
      return text;
    };
    wxArrayString files;
    files.Add(NameFromBytes((work / "a.nek").c_str()));
    files.Add(NameFromBytes((work / "sub/b.nek").c_str()));
    // Set anew for each row, since the paths lie in that row's directory, and before the check
    // that reads file identities through TwinStatus.
    twinFiles = {work / "other", work / "a.nek", row.other};
    clashCalls.status = TwinStatus;
    wxString complaint;
    const bool apart =
        StandsApart({"report", atWork(row.path)}, DescribeInputs(RunOptions(), files, {}),
                    row.pictures, {{"log", work / "run.jsonl"}}, complaint);
    clashCalls = saved;
    EXPECT_EQ(apart, row.complaint[0] == 0);
    // The complaint ends in a line break that the table leaves out, so it is added here.
    EXPECT_EQ(NameBytes(complaint), row.complaint[0] == 0 ? "" : atWork(row.complaint) + "\n");
  }
}

// A place that cannot be looked at is taken as one that nothing else
// stands in.
TEST(OutputClashes, APlaceThatCannotBeLookedAtStandsApart) {
  // The log is given the very path of the input, which would clash if it could be looked at. With
  // each status call failing, neither the file nor the directory has an identity to compare, so
  // the equal names do not count.
  TemporaryDirectory work;
  WriteFileBytes(work / "a.nek", kNetHeader);
  wxArrayString files;
  files.Add(NameFromBytes((work / "a.nek").c_str()));
  const ClashCalls saved = clashCalls;
  // Static because a lambda without captures, the only kind that converts to a function pointer,
  // can still reach it. It is set to 0 apart from its definition so that a repeated run in one
  // process starts afresh.
  static int callsMade;
  callsMade = 0;
  clashCalls.status = [](const char*, struct stat*) {
    ++callsMade;
    // Any error but ENOENT keeps the path from being treated as a dangling link.
    errno = EIO;
    return -1;
  };
  wxString complaint;
  const bool apart = StandsApart({"log", work / "a.nek"}, DescribeInputs(RunOptions(), files, {}),
                                 true, {}, complaint);
  clashCalls = saved;
  EXPECT_TRUE(apart);
  // Without this the test could pass with no lookup tried at all.
  EXPECT_GT(callsMade, 0);
  EXPECT_EQ(NameBytes(complaint), "");
}

// Standard output is the file work/out, as the seam tells it.
std::string standardOutputFile;

// The rows that name descriptor 1 are settled by the path alone, while @/out and the link to it
// are found by comparing identities. @/none has no file standing there, so it is apart before the
// descriptor is asked about.
TEST(OutputClashes, RunFileOnStandardOutputIsNamedByItsNameOrItsPlace) {
  static const struct {
    const char* what;
    const char* setup;
    const char* path;
    bool apart;
  } kCases[] = {
      {"/dev/stdout", "", "/dev/stdout", false},
      {"its descriptor", "", "/dev/fd/1", false},
      {"the file it is", "", "@/out", false},
      {"a link to the file it is", "ln -s out link", "@/link", false},
      {"standard error", "", "/dev/stderr", true},
      {"another descriptor", "", "/dev/fd/10", true},
      {"another file", "", "@/other", true},
      {"a file not there", "", "@/none", true},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    WriteFileBytes(work / "out", "");
    WriteFileBytes(work / "other", "");
    ASSERT_EQ(system(("cd '" + work.path() + "' && " + (row.setup[0] ? row.setup : "true")).c_str()), 0);
    std::string path = row.path;
    // Only a leading '@' stands for the work directory here, and the /dev paths are used
    // unchanged.
    if (path[0] == '@') path = work.path() + path.substr(1);
    // Kept outside the test because the replacement below must be a plain function pointer and
    // cannot capture work.
    standardOutputFile = work / "out";
    const ClashCalls saved = clashCalls;
    clashCalls.descriptorStatus = [](int descriptor, struct stat* status) {
      EXPECT_EQ(descriptor, STDOUT_FILENO);
      // stat on work/out gives the device and inode that fstat would give if standard output were
      // open on it, so the real standard output need not be redirected.
      return stat(standardOutputFile.c_str(), status);
    };
    wxString complaint;
    const bool apart = StandsApartFromStandardOutput({"log", path}, complaint);
    clashCalls = saved;
    EXPECT_EQ(apart, row.apart);
    EXPECT_EQ(NameBytes(complaint),
              row.apart ? ""
                        : "The log '" + path +
                              "' is standard output, which takes the document of '-'.\n");
  }
}

// The refused paths each break one rule: no digits after the prefix, a letter or a minus sign
// among them, a trailing slash, a missing leading slash, or eleven digits where nine are the most
// accepted.
TEST(OutputClashes, DescriptorIsNamedOnlyByItsOwnNames) {
  static const struct {
    const char* path;
    int descriptor;
  } kCases[] = {
      {"/dev/stdout", 1}, {"/dev/stderr", 2},       {"/dev/fd/0", 0},     {"/dev/fd/17", 17},
      {"/dev/fd/", -1},   {"/dev/fd/1x", -1},       {"/dev/fd/-1", -1},   {"/dev/stdout/", -1},
      {"dev/stdout", -1}, {"/dev/fd/99999999999", -1}, {"/dev/null", -1},
  };
  for (const auto& row : kCases) EXPECT_EQ(DescriptorNamed(row.path), row.descriptor) << row.path;
}

}  // namespace
