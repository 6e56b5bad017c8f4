// Each input described once: standard input and its shown name, the way it
// was found, the file the name led to, and the paths of its document and
// picture, beside it or under the output directory, or none when the
// working directory cannot be named.
#include "places/run_inputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>
#include <wx/arrstr.h>

#include "options/run_options.h"
#include "places/document_places.h"
#include "readers/file_names.h"
#include "support/program_runner.h"

namespace {

// Takes the place of the working directory call and fails as getcwd does, with a null result and
// the cause in errno. ENOENT is what makes the expected reason end in "No such file or directory".
char* NoWorkingDirectory(char*, size_t) {
  errno = ENOENT;
  return nullptr;
}

// Runs DescribeInput on relative names inside a temporary directory that holds only sub/a.nek. The
// two "-" rows differ just in standardInputGiven, which alone decides between "stdin" and a file
// named "-". The last two rows expect the same paths under "out", with and without a nameable
// working directory.
TEST(RunInputs, EachInputIsDescribedWithItsShownNameFileAndOutputs) {
  static const struct {
    const char* name;
    bool foundByPattern;
    bool standardInputGiven;
    const char* outputDirectory;
    bool workingDirectoryNamed;
    bool standardInput;
    const char* shownName;
    bool exists;
    const char* document;
    const char* picture;
    const char* reason;
  } kCases[] = {
      {"sub/a.nek", false, false, "", true, false, "sub/a.nek", true, "sub/a.nek.tvnek",
       "sub/a.nek.svg", ""},
      {"sub/a.nek", true, false, "", true, false, "sub/a.nek", true, "sub/a.nek.tvnek",
       "sub/a.nek.svg", ""},
      {"gone.nek", false, false, "", true, false, "gone.nek", false, "gone.nek.tvnek",
       "gone.nek.svg", ""},
      {"-", false, true, "", true, true, "stdin", false, "-.tvnek", "-.svg", ""},
      {"-", false, false, "", true, false, "-", false, "-.tvnek", "-.svg", ""},
      {"sub/a.nek", false, false, "out", true, false, "sub/a.nek", true, "out/sub/a.nek.tvnek",
       "out/sub/a.nek.svg", ""},
      {"sub/a.nek", false, false, "out", false, false, "sub/a.nek", true, "out/sub/a.nek.tvnek",
       "out/sub/a.nek.svg", "the working directory cannot be named: No such file or directory"},
  };
  TemporaryDirectory work;
  ASSERT_EQ(mkdir((work / "sub").c_str(), 0755), 0);
  WriteFileBytes(work / "sub/a.nek", kNetHeader);
  // The identity is taken by absolute path before the directory changes, to be compared with what
  // the relative name leads to.
  struct stat file;
  ASSERT_EQ(stat((work / "sub/a.nek").c_str(), &file), 0);
  // Given a null buffer, getcwd allocates the text, which is why it is freed at the end.
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(work.path().c_str()), 0);
  // The calls are global, so the row that replaces one must not leave it replaced.
  const PlaceCalls saved = placeCalls;
  for (const auto& row : kCases) {
    SCOPED_TRACE(std::string(row.name) + " " + row.outputDirectory);
    RunOptions options;
    options.standardInputGiven = row.standardInputGiven;
    options.outputDirectory = row.outputDirectory;
    if (!row.workingDirectoryNamed) placeCalls.workingDirectory = NoWorkingDirectory;
    const RunInput input = DescribeInput(options, row.name, row.foundByPattern);
    // Restored right after the call, before the checks.
    placeCalls = saved;
    EXPECT_EQ(NameBytes(input.name), row.name);
    EXPECT_EQ(input.foundByPattern, row.foundByPattern);
    EXPECT_EQ(input.standardInput, row.standardInput);
    EXPECT_EQ(NameBytes(input.shownName), row.shownName);
    EXPECT_EQ(input.exists, row.exists);
    // Each row that expects a file names sub/a.nek, so the one stat above serves them all.
    if (row.exists) {
      EXPECT_EQ(input.device, file.st_dev);
      EXPECT_EQ(input.inode, file.st_ino);
    }
    EXPECT_EQ(input.documentPath, row.document);
    EXPECT_EQ(input.picturePath, row.picture);
    // An empty reason in the row also means that the document is expected to be named.
    EXPECT_EQ(input.documentNamed, *row.reason == '\0');
    EXPECT_EQ(input.documentReason, row.reason);
  }
  ASSERT_EQ(chdir(previous), 0);
  free(previous);
}

// Indices 1 and 2 stand for b.nek and c.nek, so only entry 0 must come out as named directly. The
// test creates none of the files, as the description does not need them to exist.
TEST(RunInputs, PatternsFoundTheFilesAtTheirIndices) {
  wxArrayString files;
  for (const char* name : {"a.nek", "b.nek", "c.nek"}) files.Add(name);
  const std::vector<RunInput> inputs = DescribeInputs(RunOptions(), files, {1, 2});
  ASSERT_EQ(inputs.size(), 3u);
  for (size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(inputs[i].name, files[i]);
    EXPECT_EQ(inputs[i].foundByPattern, i != 0) << i;
  }
}

}  // namespace
