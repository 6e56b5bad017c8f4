// How a parameter becomes entries of inputFiles: as it is, or the files
// its '*' pattern matches, in the working directory or the one it names;
// what a whole command line asks for, and what it sets and prints; and the
// exit status that the outcomes of a run give; which files are inputs.
#include "driver/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/file_patterns.h"
#include "places/input_identities.h"
#include "places/run_inputs.h"
#include "readers/file_names.h"
#include "records/console.h"
#include "support/pattern_tree.h"
#include "support/twin_files.h"

namespace {

// Runs with the tree as working directory and an empty inputFiles.
class FileArguments : public PatternTree {
 protected:
  // The base class is set up first because Root() names the tree that the working directory moves
  // into. The two globals are emptied as well, since AddFileArgument only appends to them and
  // would go on from what an earlier test left.
  void SetUp() override {
    PatternTree::SetUp();
    // Given a null buffer, getcwd allocates one of the size it needs, which the caller has to free
    // once the path is copied.
    char* previous = getcwd(nullptr, 0);
    previous_ = previous;
    free(previous);
    ASSERT_EQ(chdir(Root().c_str()), 0);
    inputFiles.Clear();
    matchedFileIndices.clear();
  }
  // The working directory belongs to the whole process, so a test that runs later would resolve
  // its relative names inside the tree if it were not put back.
  void TearDown() override {
    inputFiles.Clear();
    matchedFileIndices.clear();
    ASSERT_EQ(chdir(previous_.c_str()), 0);
  }

  std::string previous_;
};

// One row: parameters go to AddFileArgument one after another, and the whole of inputFiles and
// matchedFileIndices is compared afterwards.
struct ArgumentCase {
  std::vector<std::string> parameters;
  // "%" at the start of a name stands for the tree's path as the test made
  // it.
  std::vector<std::string> expected;
  // The indices of the names that a pattern matched.
  std::set<size_t> matched;
};

TEST_F(FileArguments, ParametersBecomeNamesInOrder) {
  // Only '*' makes a pattern, so "a?.nek" and "[ab].nek" stay as typed, as do names of files that
  // do not exist. Indices count entries of inputFiles, not parameters: in "a.nek", "nothing*.zz",
  // "sub/x.nek", "sub/x*" the second adds no entry, so the names land at 0 and 1 and the match of
  // the last at 2. The same file is then listed twice, once as named and once as matched, because
  // duplicates are kept.
  static const ArgumentCase kCases[] = {
      {{"plain.nek"}, {"plain.nek"}, {}},
      {{"missing.nek", "a.nek", "missing.nek"},
       {"missing.nek", "a.nek", "missing.nek"}, {}},
      {{"a?.nek"}, {"a?.nek"}, {}},
      {{"[ab].nek"}, {"[ab].nek"}, {}},
      {{"caf\xc3\xa9.nek", "bad\xff.nek"}, {"caf\xc3\xa9.nek", "bad\xff.nek"}, {}},
      {{"nothing*.zz"}, {}, {}},
      {{"nowhere/*.nek"}, {}, {}},
      {{"*.txt"}, {"sub/notes.nek.txt", "notes.txt"}, {0, 1}},
      {{"sub/*.nek"}, {"sub/deeper/y.nek", "sub/x.nek"}, {0, 1}},
      {{"sub/*"}, {"sub/deeper/y.nek", "sub/notes.nek.txt", "sub/x.nek"}, {0, 1, 2}},
      {{"./sub/deeper/*"}, {"./sub/deeper/y.nek"}, {0}},
      {{"%/sub/*.nek"}, {"%/sub/deeper/y.nek", "%/sub/x.nek"}, {0, 1}},
      {{"sub/x*", "a.nek", "sub/x*"}, {"sub/x.nek", "a.nek", "sub/x.nek"}, {0, 2}},
      {{"a.nek", "nothing*.zz", "sub/x.nek", "sub/x*"}, {"a.nek", "sub/x.nek", "sub/x.nek"}, {2}},
      {{"\xc3\xa9t\xc3\xa9/*.nek", "*\xff*"},
       {"\xc3\xa9t\xc3\xa9/e.nek", "bad\xff.nek"}, {0, 1}},
  };
  for (const ArgumentCase& row : kCases) {
    std::string trace;
    for (const std::string& parameter : row.parameters) trace += parameter + " ";
    SCOPED_TRACE(trace);
    inputFiles.Clear();
    matchedFileIndices.clear();
    // Taken by value, because the row is constant and a leading '%' is replaced in the copy.
    for (std::string parameter : row.parameters) {
      if (parameter[0] == '%') parameter = Root() + parameter.substr(1);
      AddFileArgument(RunOptions(), NameFromBytes(parameter.c_str()));
    }
    std::vector<std::string> expected;
    for (const std::string& name : row.expected) {
      if (name[0] == '%') expected.push_back(Root() + name.substr(1));
      else expected.push_back(name);
    }
    // Whole lists are compared, so a wrong order or a lost duplicate fails as much as a wrong
    // name.
    EXPECT_EQ(NamesAsBytes(inputFiles), expected);
    EXPECT_EQ(matchedFileIndices, row.matched);
  }
}

// One row for a whole command line. The options are compared for help and wrong command lines too,
// where they keep their defaults unless reading got as far as setting them.
struct CommandLineCase {
  // The arguments after the program's name.
  std::vector<std::string> arguments;
  Request request;
  std::vector<std::string> files;
  bool quiet;
  unsigned long jobs;
  bool allRead;
  // How each stream starts; empty for nothing printed on it.
  std::string outputStart;
  // Only the start is given, since the complaint of a wrong command line is followed by the usage
  // text.
  std::string errorStart;
};

TEST_F(FileArguments, CommandLineAsksForFilesHelpVersionOrIsWrong) {
  const Request kFiles = Request::kFiles;
  // In "a.nek -- -q -- --" the first "--" ends the options, so "-q" is a file, and the later two
  // reach the parser as kLaterDoubleDash and come back as "--". A pattern without a match only
  // warns and leaves allRead true, while a directory that cannot be read makes it false. With "-h
  // a.nek" no file is listed, because ReadCommandLine returns before it adds any. "-j x" leaves
  // the job count at 1, as the value is refused before it is stored.
  static const CommandLineCase kCases[] = {
      {{"a.nek"}, kFiles, {"a.nek"}, false, 1, true, "", ""},
      {{"-q", "-j", "3", "b.nek", "a.nek"}, kFiles, {"b.nek", "a.nek"},
       true, 3, true, "", ""},
      {{"--jobs=0", "sub/*.nek"}, kFiles, {"sub/deeper/y.nek", "sub/x.nek"},
       false, 0, true, "", ""},
      {{"a.nek", "--", "-q", "--", "--"}, kFiles, {"a.nek", "-q", "--", "--"},
       false, 1, true, "", ""},
      {{"--", "--"}, kFiles, {"--"}, false, 1, true, "", ""},
      {{"bad\xff.nek", "caf\xc3\xa9.nek"}, kFiles, {"bad\xff.nek", "caf\xc3\xa9.nek"},
       false, 1, true, "", ""},
      {{"nothing*.zz", "a.nek"}, kFiles, {"a.nek"}, false, 1, true, "",
       "nek2travix: no file matches 'nothing*.zz'\n"},
      {{"nowhere/*.nek", "a.nek"}, kFiles, {"a.nek"}, false, 1, false, "",
       "nek2travix: nowhere: No such file or directory\n"},
      // Files that match only in another case are counted once per pattern,
      // after "no file matches", unless the case is ignored or -q is given.
      {{"a.*", "sub/*.NEK", "a.*"}, kFiles, {"a.nek", "a.nek"}, false, 1, true, "",
       "nek2travix: 1 file matches 'a.*' only in another case (--ignore-case takes them)\n"
       "nek2travix: no file matches 'sub/*.NEK'\n"
       "nek2travix: 2 files match 'sub/*.NEK' only in another case (--ignore-case takes them)\n"
       "nek2travix: 1 file matches 'a.*' only in another case (--ignore-case takes them)\n"},
      {{"--ignore-case", "a.*", "sub/*.NEK"}, kFiles,
       {"A.NEK", "a.nek", "sub/deeper/y.nek", "sub/x.nek"}, false, 1, true, "", ""},
      {{"-q", "a.*", "sub/*.NEK"}, kFiles, {"a.nek"}, true, 1, true, "", ""},
      {{"-h", "a.nek"}, Request::kHelp, {}, false, 1, true,
       "Usage: nek2travix [OPTION]... FILE...\n", ""},
      {{"--version"}, Request::kVersion, {}, false, 1, true,
       "nek2travix " NEK2TRAVIX_VERSION "\n", ""},
      {{}, Request::kWrong, {}, false, 1, true, "",
       "nek2travix: The required parameter 'FILE' was not specified.\nUsage: "},
      {{"-x", "a.nek"}, Request::kWrong, {}, false, 1, true, "",
       "nek2travix: Unknown option 'x'\nUsage: "},
      {{"-j", "x", "a.nek"}, Request::kWrong, {}, false, 1, true, "",
       "nek2travix: Invalid number of jobs 'x'.\nUsage: "},
  };
  for (const CommandLineCase& row : kCases) {
    // The program's name takes index 0, which ReadCommandLine never treats as an option or a "--".
    std::vector<std::string> arguments = {"nek2travix"};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    std::string trace;
    for (const std::string& argument : arguments) trace += argument + " ";
    SCOPED_TRACE(trace);
    // The pointers lead into the strings of arguments, which must not change or move until
    // ReadCommandLine returns. The closing null is not counted in the argc passed.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // ReadCommandLine clears its options and patternWarnings but not these two, so names of the
    // row before would otherwise stay in front.
    inputFiles.Clear();
    matchedFileIndices.clear();

    RunOptions options;
    // ReadCommandLine sets this only when files are asked for; the help, version and wrong rows
    // expect the true given here.
    bool allRead = true;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const Request request =
        ReadCommandLine(static_cast<int>(arguments.size()), argv.data(), options, allRead);
    const std::string output = ::testing::internal::GetCapturedStdout();
    const std::string error = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(request, row.request);
    EXPECT_EQ(NamesAsBytes(inputFiles), row.files);
    EXPECT_EQ(options.quietConsole, row.quiet);
    EXPECT_EQ(options.jobCount, row.jobs);
    EXPECT_EQ(allRead, row.allRead);
    EXPECT_EQ(output.substr(0, row.outputStart.size()), row.outputStart);
    // An empty expected start matches any output in the comparison above, so silence needs this
    // check of its own.
    EXPECT_EQ(output.empty(), row.outputStart.empty()) << output;
    EXPECT_EQ(error.substr(0, row.errorStart.size()), row.errorStart);
    EXPECT_EQ(error.empty(), row.errorStart.empty()) << error;
  }
}

// -o, -u and --check in their forms, and a pattern that passes over the
// output directory below the directory it walks.
TEST_F(FileArguments, OutputOptionsAreReadAndThePatternsPassOverTheDirectory) {
  static const struct {
    std::vector<std::string> arguments;
    Request request;
    std::string outputDirectory;
    bool update;
    bool check;
    std::vector<std::string> files;
  } kCases[] = {
      {{"a.nek"}, Request::kFiles, "", false, false, {"a.nek"}},
      {{"-o", "out", "-u", "--check", "a.nek"}, Request::kFiles, "out", true, true, {"a.nek"}},
      {{"--output-dir=/srv/o", "--update", "a.nek"}, Request::kFiles, "/srv/o", true, false,
       {"a.nek"}},
      {{"-osub/deeper", "sub/*.nek"}, Request::kFiles, "sub/deeper", false, false,
       {"sub/x.nek"}},
      {{"-o", "./sub/../sub", "sub/*.nek"}, Request::kFiles, "./sub/../sub", false, false,
       {"sub/deeper/y.nek", "sub/x.nek"}},
      {{"-o", "linkdir", "*.nek"}, Request::kFiles, "linkdir", false, false,
       {".hid/.h.nek", ".hid/h.nek", "A/m.nek", "d.nek/inner.nek",
        "\xc3\xa9t\xc3\xa9/e.nek", ".hidden.nek", "Z.nek", "a.nek", "b.nek",
        "bad\xff.nek", "caf\xc3\xa9.nek", "link.nek"}},
      {{"-o", "", "a.nek"}, Request::kWrong, "", false, false, {}},
      {{"-o"}, Request::kWrong, "", false, false, {}},
  };
  for (const auto& row : kCases) {
    std::vector<std::string> arguments = {"nek2travix"};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    std::string trace;
    for (const std::string& argument : arguments) trace += argument + " ";
    SCOPED_TRACE(trace);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    inputFiles.Clear();
    RunOptions options;
    bool allRead = true;
    ::testing::internal::CaptureStderr();
    const Request request =
        ReadCommandLine(static_cast<int>(arguments.size()), argv.data(), options, allRead);
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(request, row.request);
    if (request == Request::kWrong) {
      // The two wrong rows are told apart by their argument count: "-o" alone is refused by the
      // library's parser, and "-o" with an empty value by ReadOutputOptions. Searching backwards
      // from position 0 finds the text only at the very start, so 0 means that the output begins
      // with it.
      EXPECT_EQ(error.rfind(row.arguments.size() == 1
                                ? "nek2travix: Option 'o' requires a value.\n"
                                : "nek2travix: Invalid output directory ''.\n",
                            0),
                0u)
          << error;
      // The options and files of a wrong command line are not compared.
      continue;
    }
    // Only the linkdir row ends in exactly "*.nek", and it walks the top of the tree, where A.NEK
    // differs from the pattern in case alone.
    EXPECT_EQ(error, row.arguments.back() == "*.nek"
                         ? "nek2travix: 1 file matches '*.nek' only in another case "
                           "(--ignore-case takes them)\n"
                         : "");
    // The directory is kept as typed: "./sub/../sub" is not shortened.
    EXPECT_EQ(NameBytes(options.outputDirectory), row.outputDirectory);
    EXPECT_EQ(options.updateOnly, row.update);
    EXPECT_EQ(options.checkOnly, row.check);
    EXPECT_EQ(NamesAsBytes(inputFiles), row.files);
  }
  // The directory to pass over outlives the command line that set it. Both wrong rows fail before
  // setting one, so linkdir would still be in force for patterns expanded later.
  PassOverDirectory("");
}

TEST(ExitStatus, UsageWinsThenAnyFailureThenConverted) {
  struct StatusCase {
    Request request;
    bool allConverted;
    bool consoleWritten;
    int status;
  };
  // A wrong command line gives kExitUsage whatever the two flags say. For the other requests one
  // false flag is enough for kExitFileFailed, so help that could not be written fails as well.
  static const StatusCase kCases[] = {
      {Request::kFiles, true, true, kExitConverted},
      {Request::kFiles, false, true, kExitFileFailed},
      {Request::kFiles, true, false, kExitFileFailed},
      {Request::kFiles, false, false, kExitFileFailed},
      {Request::kHelp, true, true, kExitConverted},
      {Request::kHelp, true, false, kExitFileFailed},
      {Request::kVersion, true, true, kExitConverted},
      {Request::kVersion, true, false, kExitFileFailed},
      {Request::kWrong, true, true, kExitUsage},
      {Request::kWrong, true, false, kExitUsage},
      {Request::kWrong, false, false, kExitUsage},
  };
  for (const StatusCase& row : kCases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(row.request) << " "
                                      << row.allConverted << " " << row.consoleWritten);
    EXPECT_EQ(ExitStatusOfRun(row.request, row.allConverted, row.consoleWritten),
              row.status);
  }
  // The rows compare by name and would still pass if the numbers changed; callers of the program
  // see the numbers.
  EXPECT_EQ(kExitConverted, 0);
  EXPECT_EQ(kExitFileFailed, 1);
  EXPECT_EQ(kExitUsage, 2);
}

// Has the signature of fstatat, and fails each lookup without filling in the structure.
int UnknownStatus(int, const char*, struct stat*, int) {
  errno = EIO;
  return -1;
}

// A file is an input when its device and inode are an input's: under
// another name, but neither with an input's inode on another device nor
// when it cannot be looked up.
TEST(InputIdentities, FileIsAnInputByItsDeviceAndInode) {
  // An input given through a link is recorded as the file the link leads to, while a link that is
  // asked about counts as itself. That is why "link" as input makes a.nek an input, but a.nek as
  // input does not make "link" one.
  static const struct {
    const char* what;
    const char* input;
    const char* asked;
    // How b.nek is looked up: with a.nek's inode on its device or on
    // another one, or as it is.
    TwinDevice twin;
    bool lookedUp;
    bool isInput;
  } kCases[] = {
      {"the input", "a.nek", "a.nek", TwinDevice::kNone, true, true},
      {"a link to the input", "a.nek", "link", TwinDevice::kNone, true, false},
      {"the input by a link", "link", "a.nek", TwinDevice::kNone, true, true},
      {"another file", "a.nek", "b.nek", TwinDevice::kNone, true, false},
      {"another file with the input's inode on its device", "a.nek", "b.nek",
       TwinDevice::kModels, true, true},
      {"another file with the input's inode on another device", "a.nek", "b.nek",
       TwinDevice::kAnother, true, false},
      {"an input with another file's inode on another device", "b.nek", "a.nek",
       TwinDevice::kAnother, true, false},
      {"the input, not looked up", "a.nek", "a.nek", TwinDevice::kNone, false, false},
  };
  TemporaryDirectory work;
  // Both files hold the same bytes, so their contents cannot tell them apart.
  WriteFileBytes(work / "a.nek", kNetHeader);
  WriteFileBytes(work / "b.nek", kNetHeader);
  // The relative target is resolved from the directory that holds the link, not from the working
  // directory.
  ASSERT_EQ(symlink("a.nek", (work / "link").c_str()), 0);
  const auto saved = inputIdentityStatus;
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    twinFiles = {work / "b.nek", work / "a.nek", row.twin};
    // Set before the identities are recorded, so that the recording and the question after it go
    // through the same lookup.
    inputIdentityStatus = row.lookedUp ? TwinStatusAt : UnknownStatus;
    // Each call has to replace the record before it: the row with b.nek as input expects a.nek to
    // be refused, though earlier rows recorded it.
    RecordInputIdentities(RunOptions(),
                          {DescribeInput(RunOptions(), NameFromBytes((work / row.input).c_str()),
                                         false)});
    EXPECT_EQ(IsInputFile(AT_FDCWD, work / row.asked), row.isInput);
    inputIdentityStatus = saved;
  }
  // Leaves no identity recorded, since the system may give the inode of a deleted file to a new
  // one in a later test.
  RecordInputIdentities(RunOptions(), {});
}

}  // namespace
