// '-' reads a net from standard input and writes its document, whole or
// not at all, to standard output, which holds nothing else: the console
// line and every message go to standard error. A character device, or
// /dev/stdin, named as FILE is read in the same way.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

// Changes the name in the first imported attribute, on a copy of the document. From "n.nek" to
// "stdin", imported="n.nek" becomes imported="stdin"; a document without that exact text comes
// back unchanged.
std::string ImportedAs(std::string document, const std::string& from, const std::string& to) {
  const std::string was = "imported=\"" + from + "\"";
  const size_t at = document.find(was);
  if (at != std::string::npos) document.replace(at, was.size(), "imported=\"" + to + "\"");
  return document;
}

// Each net is converted twice in one directory: first as n.nek, whose document becomes the
// reference, then from standard input. The two may differ only in the imported name.
TEST(StandardInput, DocumentIsTheFilesButForTheImportedName) {
  static const struct {
    const char* net;
    std::vector<std::string> options;
    std::string standardError;
  } kCases[] = {
      {"minimal.nek", {}, "'stdin' -> 'stdout'\n"},
      {"workshop.nek", {}, "'stdin' -> 'stdout'\n"},
      {"workshop.nek", {"-q"}, ""},
      {"minimal.nek", {"--"}, "'stdin' -> 'stdout'\n"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(std::string(row.net) + (row.options.empty() ? "" : " " + row.options[0]));
    TemporaryDirectory work;
    WriteFileBytes(work / "n.nek", ReadFileBytes(std::string(NEK2TRAVIX_EXAMPLES "/") + row.net));
    ASSERT_EQ(RunConverterProgram(work.path(), {"n.nek"}).exitStatus, 0);
    std::vector<std::string> arguments = row.options;
    // Comes last, so the row with "--" runs as "-- -": even after the end of the options '-' means
    // standard input.
    arguments.push_back("-");

    // exec without a command redirects the shell itself, so the converter started after it
    // inherits n.nek as its standard input.
    const ProgramResult result = RunConverterAfterShell(work.path(), "exec < n.nek", arguments);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, row.standardError);
    EXPECT_EQ(result.standardOutput,
              ImportedAs(ReadFileBytes(work / "n.nek.tvnek"), "n.nek", "stdin"));
    // The exact listing fails on any file that the second run would leave beside the reference.
    EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"n.nek", "n.nek.tvnek"}));
  }
}

// The reported lines count from 1: after the header and 'P {1', the line 'bad' is the third, hence
// stdin:3. A failed net gives exit status 1, while --check of a good one gives 0 and still prints
// no document.
TEST(StandardInput, FailureOrCheckWritesNothingToStandardOutput) {
  static const struct {
    const char* what;
    std::string setup;
    std::vector<std::string> arguments;
    // Standard output is /dev/full.
    bool full;
    int exitStatus;
    std::string standardError;
  } kCases[] = {
      {"not a net", "printf 'net\\n' > n.nek; exec < n.nek", {"-"}, false, 1,
       "nek2travix: stdin:1: first line is not a NEK V4.3 header\n'stdin' No V4.3 nek file!\n"},
      {"a line that breaks the format", "printf '# NEK V4.3 petri net\\nP {1\\nbad\\n' > n.nek; "
       "exec < n.nek", {"-"}, false, 1,
       "nek2travix: stdin:3: place description line does not match\n"
       "'stdin' error in line 3.\n"},
      {"a full standard output", "printf '# NEK V4.3 petri net\\n' > n.nek; exec < n.nek",
       {"--log=log", "-"}, true, 1,
       "nek2travix: stdout: No space left on device\n'stdin' Unable to write 'stdout'!\n"},
      {"checked", "printf '# NEK V4.3 petri net\\n' > n.nek; exec < n.nek", {"--check", "-"},
       false, 0, "'stdin' -> 'stdout' (checked)\n"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    // The redirection follows the row's own setup and holds for the converter, whose writes to
    // /dev/full fail as on a full disk.
    const ProgramResult result = RunConverterAfterShell(
        work.path(), row.setup + (row.full ? "; exec > /dev/full" : ""), row.arguments);

    EXPECT_EQ(result.exitStatus, row.exitStatus);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, row.standardError);
    // Nothing sent to /dev/full can be captured, so here the log, a file of its own, has to tell
    // of the failure. The search is on raw text: it needs the three keys adjacent, in this order
    // and without spaces.
    if (row.full) {
      EXPECT_NE(ReadFileBytes(work / "log").find("\"input\":\"stdin\",\"output\":\"stdout\","
                                                 "\"status\":\"failed\""),
                std::string::npos);
    }
  }
}

TEST(StandardInput, WithAnotherFileOrAnOptionThatNeedsFilesIsAWrongCommandLine) {
  static const struct {
    std::vector<std::string> arguments;
    // The end of the message: for {"-o", "out", "-"} it reads "cannot go with -o."
    const char* other;
  } kCases[] = {
      {{"-", "n.nek"}, "another FILE"},
      {{"n.nek", "--", "-"}, "another FILE"},
      {{"--files-from=-", "-"}, "--files-from"},
      {{"-o", "out", "-"}, "-o"},
      {{"-u", "-"}, "-u"},
      {{"-j", "1", "-"}, "-j"},
      {{"--svg", "-"}, "--svg"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.other);
    TemporaryDirectory work;
    WriteFileBytes(work / "n.nek", kNetHeader);

    const ProgramResult result = RunConverterAfterShell(work.path(), "exec < n.nek", row.arguments);

    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              WrongCommandLineText(
                  std::string("'-' (standard input to standard output) cannot go with ") +
                  row.other + "."));
    // Only n.nek is left: the rows that also name it are refused before it is converted, and -o
    // has made no "out".
    EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"n.nek"}));
  }
}

TEST(StandardInput, FileNamedDashIsReachedAsDotSlashDash) {
  TemporaryDirectory work;
  WriteFileBytes(work / "-", kNetHeader);

  // Standard input is empty, so a run that took "./-" for '-' would find no net there.
  const ProgramResult result = RunConverterAfterShell(work.path(), "exec < /dev/null", {"./-"});

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "'-' -> '-.tvnek'\n");
  EXPECT_EQ(result.standardError, "");
  EXPECT_NE(ReadFileBytes(work / "-.tvnek").find("imported=\"-\""), std::string::npos);
}

TEST(StandardInput, DeviceNamedAsAFileIsReadAsStandardInputIs) {
  static const struct {
    const char* what;
    // A setup that ends in '|' joins cat to the converter, whose standard input is then the pipe
    // and not the file that exec opened.
    std::string setup;
    std::vector<std::string> arguments;
    // The last part of the device's path: /dev/fd/0 is imported as "0".
    std::string imported;
    std::string standardError;
  } kCases[] = {
      {"/dev/stdin, a file", "exec < n.nek", {"/dev/stdin"}, "stdin", "'stdin' -> 'stdout'\n"},
      {"/dev/stdin, a pipe", "exec < n.nek; cat n.nek |", {"/dev/stdin"}, "stdin",
       "'stdin' -> 'stdout'\n"},
      {"/dev/fd/0 after a file", "exec < n.nek", {"n.nek", "/dev/fd/0"}, "0",
       "'0' -> 'stdout'\n"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    WriteFileBytes(work / "n.nek", ReadFileBytes(NEK2TRAVIX_EXAMPLES "/minimal.nek"));
    ASSERT_EQ(RunConverterProgram(work.path(), {"n.nek"}).exitStatus, 0);
    const std::string document = ReadFileBytes(work / "n.nek.tvnek");
    const bool alsoFile = row.arguments.size() > 1;

    std::vector<std::string> arguments = row.arguments;
    arguments.insert(arguments.begin(), "--log=log");

    const ProgramResult result = RunConverterAfterShell(work.path(), row.setup, arguments);

    EXPECT_EQ(result.exitStatus, 0);
    // In the row that also names n.nek, that file's console line comes first on standard output
    // and the device's document follows; the device's own console line goes to standard error.
    EXPECT_EQ(result.standardOutput,
              (alsoFile ? "'n.nek' -> 'n.nek.tvnek'\n" : "") +
                  ImportedAs(document, "n.nek", row.imported));
    EXPECT_EQ(result.standardError, row.standardError);
    // Another run may write a /dev/stdin.tvnek of its own; the log says
    // where this one's document went.
    EXPECT_NE(ReadFileBytes(work / "log").find("\"input\":\"" + row.arguments.back() +
                                               "\",\"output\":\"stdout\""),
              std::string::npos);
  }
}

}  // namespace
