// Which files a run takes: the names of a list that --files-from reads
// from a file or standard input, one a line or, with -0, ended by NUL
// bytes, after those of the command line and taken as they are; and the
// patterns that --ignore-case matches in either case; a line of the list
// that holds a NUL byte fails as a name of no file. Each run with -j 4
// too, which takes the same files.
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

// Two table-driven tests run the converter in a temporary directory filled with small nets and
// compare exit status, standard output and standard error with literal text. Each row runs twice,
// first plain and then with -j 4 put before its arguments, against one expectation, so the order
// of the lines must not depend on the number of jobs. The expected success lines are built from
// base names, since a net in "sub" is reported without its directory.
std::string Written(const std::vector<std::string>& names) {
  std::string lines;
  for (const std::string& name : names) lines += "'" + name + "' -> '" + name + ".tvnek'\n";
  return lines;
}

// A list that holds NUL bytes is built with an explicit length, because a bare literal would end
// at the first one: "sub/c d.nek\0a.nek\0" is 11 + 1 + 5 + 1 = 18 bytes. The 17-byte list leaves
// out the last NUL, and its last name must still be taken.
struct ListCase {
  const char* what;
  // Written to the file "list", or fed to standard input.
  std::string list;
  bool fromStandardInput;
  std::vector<std::string> arguments;
  int exitStatus;
  std::string standardOutput;
  std::string standardError;
};

// The working directory holds a.nek, b.nek, "sub/c d.nek", "s*.nek" and
// sa.nek.
const std::vector<std::string> kNets = {"a.nek", "b.nek", "sub/c d.nek", "s*.nek", "sa.nek"};

TEST(FilesFrom, ListedNamesFollowThoseOfTheCommandLineAsTheyAre) {
  // The blank line in the first list adds no file. "s*.nek" on the command line expands to the
  // file of that very name and sa.nek, while in the list it stands for that one file. An
  // unreadable list gives status 1 but the command line's files are still converted; a wrong
  // command line gives 2 and converts nothing.
  static const ListCase kCases[] = {
      {"one a line", "b.nek\nsub/c d.nek\n\na.nek", false, {"--files-from=list"}, 0,
       Written({"b.nek", "c d.nek", "a.nek"}), ""},
      {"ended by NUL", std::string("sub/c d.nek\0a.nek\0", 18), false,
       {"-0", "--files-from", "list"}, 0, Written({"c d.nek", "a.nek"}), ""},
      {"ended by NUL, long option", std::string("b.nek\0", 6), false,
       {"--files-from=list", "--null"}, 0, Written({"b.nek"}), ""},
      {"from standard input", "a.nek\nb.nek\n", true, {"--files-from=-"}, 0,
       Written({"a.nek", "b.nek"}), ""},
      {"ended by NUL, from standard input", std::string("sub/c d.nek\0b.nek", 17), true,
       {"-0", "--files-from", "-"}, 0, Written({"c d.nek", "b.nek"}), ""},
      {"after the command line's files, no pattern", "s*.nek\na.nek\n", false,
       {"--files-from=list", "b.nek", "s*.nek"}, 0,
       Written({"b.nek", "s*.nek", "sa.nek", "s*.nek", "a.nek"}), ""},
      {"empty", "", false, {"--files-from=list"}, 0, "", ""},
      {"missing", "", false, {"a.nek", "--files-from=missing"}, 1, Written({"a.nek"}),
       "nek2travix: missing: No such file or directory\n"},
      {"a directory", "", false, {"--files-from=sub", "b.nek"}, 1, Written({"b.nek"}),
       "nek2travix: sub: Is a directory\n"},
      {"-0 without a list", "", false, {"-0", "a.nek"}, 2, "",
       WrongCommandLineText("Option '0' needs --files-from.")},
      {"no list and no FILE", "", false, {"-q"}, 2, "",
       WrongCommandLineText("The required parameter 'FILE' was not specified.")},
  };
  for (const ListCase& row : kCases) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j", "4"}}) {
      SCOPED_TRACE(std::string(row.what) + (options.empty() ? "" : ", with -j 4"));
      // A new directory for each run keeps the documents of the plain run out of the one with -j
      // 4.
      TemporaryDirectory work;
      // "sub" must exist before the net inside it is written, and it also serves as the directory
      // given in place of a list.
      ASSERT_EQ(mkdir((work / "sub").c_str(), 0755), 0);
      for (const std::string& name : kNets) WriteFileBytes(work / name, kNetHeader);
      if (!row.fromStandardInput) WriteFileBytes(work / "list", row.list);
      std::vector<std::string> arguments = options;
      arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
      const std::unique_ptr<ProgramProcess> run = StartConverter(
          work.path(), arguments, Console::kCaptured, row.fromStandardInput);
      // The list is fed between the start and Finish, which gives the result.
      if (row.fromStandardInput) run->FeedInput(row.list);
      const ProgramResult result = run->Finish();

      EXPECT_EQ(result.exitStatus, row.exitStatus);
      EXPECT_EQ(result.standardOutput, row.standardOutput);
      EXPECT_EQ(result.standardError, row.standardError);
    }
  }
}

// A line of the list with a NUL byte names no file: it fails as a file
// that cannot be opened, with its line, and the file whose name ends at
// the NUL byte is not taken for it, with -u either; from standard input
// too.
TEST(FilesFrom, LineHoldingANulByteFailsItsEntry) {
  const std::string nul(1, '\0');
  const std::string list = "a.nek\nb.nek" + nul + "x\n\nsa.nek\n";
  for (const bool fromStandardInput : {false, true}) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"-u"}, {"-j", "4"}}) {
      SCOPED_TRACE(std::string(fromStandardInput ? "from standard input " : "") +
                   (options.empty() ? "" : options[0]));
      TemporaryDirectory work;
      ASSERT_EQ(mkdir((work / "sub").c_str(), 0755), 0);
      for (const std::string& name : kNets) WriteFileBytes(work / name, kNetHeader);
      WriteFileBytes(work / "b.nek.tvnek", "earlier\n");
      if (!fromStandardInput) WriteFileBytes(work / "list", list);
      std::vector<std::string> arguments = options;
      arguments.insert(arguments.end(),
                       {"--log=log", fromStandardInput ? "--files-from=-" : "--files-from=list"});
      const std::unique_ptr<ProgramProcess> run =
          StartConverter(work.path(), arguments, Console::kCaptured, fromStandardInput);
      if (fromStandardInput) run->FeedInput(list);
      const ProgramResult result = run->Finish();

      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.standardOutput, Written({"a.nek", "sa.nek"}));
      EXPECT_EQ(result.standardError, std::string("nek2travix: ") +
                                          (fromStandardInput ? "-" : "list") +
                                          ":2: name holds a NUL byte\nb.nek" + nul +
                                          "x not found\n");
      EXPECT_EQ(ReadFileBytes(work / "b.nek.tvnek"), "earlier\n");
      const std::vector<std::string> log = Lines(ReadFileBytes(work / "log"));
      ASSERT_EQ(log.size(), 4u);
      EXPECT_NE(log[1].find("\"input\":\"b.nek\\u0000x\",\"output\":null,\"status\":\"failed\","
                            "\"message\":\"b.nek\\u0000x not found\""),
                std::string::npos)
          << log[1];
    }
  }
}

struct CaseRow {
  std::vector<std::string> arguments;
  int exitStatus;
  std::string standardOutput;
  std::string standardError;
};

TEST(IgnoreCase, PatternLettersMatchEitherCaseNamesWithoutAPatternStayAsTheyAre) {
  static const CaseRow kCases[] = {
      {{"--ignore-case", "*.nek"}, 0, Written({"D.NEK", "NET1.NEK", "b.Nek", "c.nek"}), ""},
      {{"*.NEK", "--ignore-case"}, 0, Written({"D.NEK", "NET1.NEK", "b.Nek", "c.nek"}), ""},
      {{"--ignore-case", "sub/*.Nek"}, 0, Written({"D.NEK"}), ""},
      {{"*.nek"}, 0, Written({"c.nek"}),
       "nek2travix: 3 files match '*.nek' only in another case (--ignore-case takes them)\n"},
      {{"-q", "*.nek"}, 0, "", ""},
      {{"sub/*.nek"}, 0, "",
       "nek2travix: no file matches 'sub/*.nek'\n"
       "nek2travix: 1 file matches 'sub/*.nek' only in another case (--ignore-case takes them)\n"},
      {{"-q", "sub/*.nek"}, 0, "", ""},
      {{"--ignore-case", "C.NEK"}, 1, "",
       "Error: can't open file 'C.NEK' (error 2: No such file or directory)\n"
       "C.NEK not found\n"},
      {{"--ignore-case", "*.txt"}, 0, "", "nek2travix: no file matches '*.txt'\n"},
  };
  for (const CaseRow& row : kCases) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j", "4"}}) {
      SCOPED_TRACE(row.arguments[0] + " " + row.arguments.back() +
                   (options.empty() ? "" : ", with -j 4"));
      TemporaryDirectory work;
      ASSERT_EQ(mkdir((work / "sub").c_str(), 0755), 0);
      for (const char* name : {"NET1.NEK", "b.Nek", "c.nek", "sub/D.NEK", "nek.TXT.no"})
        WriteFileBytes(work / name, kNetHeader);
      std::vector<std::string> arguments = options;
      arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
      const ProgramResult result = RunConverterProgram(work.path(), arguments);

      EXPECT_EQ(result.exitStatus, row.exitStatus);
      EXPECT_EQ(result.standardOutput, row.standardOutput);
      EXPECT_EQ(result.standardError, row.standardError);
    }
  }
}

}  // namespace
