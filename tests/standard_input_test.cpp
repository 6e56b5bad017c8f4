// '-' reads a net from standard input and writes its document, whole or
// not at all, to standard output, which holds nothing else: the console
// line and every message go to standard error. A character device, or
// /dev/stdin, named as FILE is read in the same way. Standard input, a
// pipe, a FIFO, is read until its writer is done, however its bytes come;
// a standard output that is the very file of standard input is not
// written.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

// Replaces only the first imported="from" in its own copy of the document. With from "n.nek" and
// to "stdin", imported="n.nek" becomes imported="stdin". A document without that text comes back
// unchanged.
std::string ImportedAs(std::string document, const std::string& from, const std::string& to) {
  const std::string was = "imported=\"" + from + "\"";
  const size_t at = document.find(was);
  if (at != std::string::npos) document.replace(at, was.size(), "imported=\"" + to + "\"");
  return document;
}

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
    // The examples macro must expand to a string literal, since it is joined to "/" by literal
    // concatenation.
    WriteFileBytes(work / "n.nek", ReadFileBytes(std::string(NEK2TRAVIX_EXAMPLES "/") + row.net));
    // This run by file name makes the expected document, n.nek.tvnek, so the test compares two
    // ways of reading one net and keeps no stored copy of the output. It must succeed before the
    // comparison means anything, hence ASSERT.
    ASSERT_EQ(RunConverterProgram(work.path(), {"n.nek"}).exitStatus, 0);
    std::vector<std::string> arguments = row.options;
    arguments.push_back("-");

    // The exec without a command redirects the shell's own standard input, which the converter
    // started after it inherits.
    const ProgramResult result = RunConverterAfterShell(work.path(), "exec < n.nek", arguments);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, row.standardError);
    EXPECT_EQ(result.standardOutput,
              ImportedAs(ReadFileBytes(work / "n.nek.tvnek"), "n.nek", "stdin"));
    // Both names are there before the tested run: the net and the document of the first run. A
    // third would mean that reading standard input had left a file behind.
    EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"n.nek", "n.nek.tvnek"}));
  }
}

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
    // /dev/full accepts an open but fails each write with "No space left on device". The
    // redirection comes after the setup, so the setup's own commands are not affected by it. In
    // that row nothing can reach the captured output, so the exit status, the messages and the log
    // carry the proof.
    const ProgramResult result = RunConverterAfterShell(
        work.path(), row.setup + (row.full ? "; exec > /dev/full" : ""), row.arguments);

    EXPECT_EQ(result.exitStatus, row.exitStatus);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, row.standardError);
    if (row.full) {
      EXPECT_NE(ReadFileBytes(work / "log").find("\"input\":\"stdin\",\"output\":\"stdout\","
                                                 "\"status\":\"failed\""),
                std::string::npos);
    }
  }
}

TEST(StandardInput, WithAnotherFileOrAnOptionThatNeedsFilesIsAWrongCommandLine) {
  static const struct {
    // The rows put '-' before and after the other argument, and after "--", where it still means
    // standard input. The message has to name the same conflict whatever the order.
    std::vector<std::string> arguments;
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

    // Status 2 marks a refused command line, as against 1 for a conversion that failed.
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError,
              WrongCommandLineText(
                  std::string("'-' (standard input to standard output) cannot go with ") +
                  row.other + "."));
    // Two rows name n.nek as a FILE as well, and it must not be converted either: the refusal
    // covers the whole command line, so neither n.nek.tvnek nor the "out" of -o may appear.
    EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"n.nek"}));
  }
}

TEST(StandardInput, FileNamedDashIsReachedAsDotSlashDash) {
  TemporaryDirectory work;
  WriteFileBytes(work / "-", kNetHeader);

  // Standard input is empty here, so a converter that took "./-" for standard input would find no
  // header and fail. Success shows that the file was read. Its document goes to a file, which is
  // why the console line is expected on standard output.
  const ProgramResult result = RunConverterAfterShell(work.path(), "exec < /dev/null", {"./-"});

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "'-' -> '-.tvnek'\n");
  EXPECT_EQ(result.standardError, "");
  EXPECT_NE(ReadFileBytes(work / "-.tvnek").find("imported=\"-\""), std::string::npos);
}

TEST(StandardInput, DeviceNamedAsAFileIsReadAsStandardInputIs) {
  static const struct {
    const char* what;
    std::string setup;
    std::vector<std::string> arguments;
    // The name expected in the document and the console line is the last part of the device's
    // path: "stdin" for /dev/stdin, "0" for /dev/fd/0.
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
    // Unlike '-', a device may stand beside another FILE. Standard output then holds the console
    // line of n.nek followed by the device's document, while the device's own console line goes to
    // standard error.
    const bool alsoFile = row.arguments.size() > 1;

    std::vector<std::string> arguments = row.arguments;
    arguments.insert(arguments.begin(), "--log=log");

    const ProgramResult result = RunConverterAfterShell(work.path(), row.setup, arguments);

    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput,
              (alsoFile ? "'n.nek' -> 'n.nek.tvnek'\n" : "") +
                  ImportedAs(document, "n.nek", row.imported));
    EXPECT_EQ(result.standardError, row.standardError);
    // Another run may write a /dev/stdin.tvnek of its own; the log says
    // where this one's document went.
    const std::string logged = row.arguments.back() == "-" ? "stdin" : row.arguments.back();
    // The log gives the input as it was typed, such as /dev/fd/0, where the console line has only
    // "0".
    EXPECT_NE(ReadFileBytes(work / "log").find("\"input\":\"" + logged +
                                               "\",\"output\":\"stdout\""),
              std::string::npos);
  }
}

// The shell commands that write the file at path into standard output in
// two parts, the first of first bytes, with a second between them.
std::string WrittenInTwoParts(const std::string& path, size_t first) {
  // tail -c +N counts bytes from 1, so the second part starts at first + 1: with first 300, head
  // writes bytes 1 to 300 and tail goes on from 301. The parentheses give all three commands one
  // output, which stays open during the sleep, so the reader meets an empty pipe but not its end.
  // The path is not quoted and must be a plain word to the shell.
  return "(head -c " + std::to_string(first) + " " + path + "; sleep 1; tail -c +" +
         std::to_string(first + 1) + " " + path + ")";
}

TEST(StandardInput, InputIsReadUntilItsWriterIsDone) {
  TemporaryDirectory work;
  WriteFileBytes(work / "n.nek", ReadFileBytes(NEK2TRAVIX_EXAMPLES "/workshop.nek"));
  // The bytes c3 a4 are one character in UTF-8. The "r" after them is no hexadecimal digit, so it
  // ends the escape; a letter from a to f there would be taken into it.
  const std::string utf8Net =
      kNetHeader + "P {1\nx \"B\xc3\xa4r\" 0 1 0 [a] 1\nM 0 I 7 N 0 10 20 1 2 0 0\n}\n";
  WriteFileBytes(work / "u.nek", utf8Net);
  WriteFileBytes(work / "big.nek", ManyPlacesNet(30000));
  // The expected documents are made once, from whole files, and the rows below only read them.
  // u.nek is converted apart because it needs the same encoding option as its row.
  for (const char* name : {"n.nek", "big.nek"})
    ASSERT_EQ(RunConverterProgram(work.path(), {name}).exitStatus, 0);
  ASSERT_EQ(RunConverterProgram(work.path(), {"--encoding=utf-8", "u.nek"}).exitStatus, 0);
  const std::string twoParts = WrittenInTwoParts("n.nek", 300);
  // O_NONBLOCK belongs to the open file description, which the converter shares with the shell, so
  // it outlives the python3 process. A read during the sleep then fails at once with EAGAIN where
  // it would otherwise wait, and that must not be taken for the end of the input.
  const std::string setNonBlocking =
      "python3 -c 'import fcntl, os; fcntl.fcntl(0, fcntl.F_SETFL, os.O_NONBLOCK)'";
  const struct {
    const char* what;
    // Opening a FIFO blocks until its other end is opened too, so the writers to p and f.nek run
    // in the background; in the foreground the shell would never get to the reader. A setup that
    // ends in "|" feeds the converter through a pipe. The UTF-8 row cuts just after the byte c3,
    // leaving a4 to start the second part.
    std::string setup;
    std::vector<std::string> arguments;
    // The net converted, and the name its document is imported as.
    const char* net;
    const char* imported;
    // Where the document goes: standard output, or the file of that name.
    const char* document;
  } kCases[] = {
      {"'-', a pipe", twoParts + " |", {"-"}, "n.nek", "stdin", nullptr},
      {"/dev/stdin, a pipe", twoParts + " |", {"/dev/stdin"}, "n.nek", "stdin", nullptr},
      {"'-', a pipe left non-blocking",
       "mkfifo p; " + twoParts + " > p & exec < p; " + setNonBlocking, {"-"}, "n.nek", "stdin",
       nullptr},
      {"a FIFO named as FILE", "mkfifo f.nek; " + twoParts + " > f.nek &", {"f.nek"}, "n.nek",
       "f.nek", "f.nek.tvnek"},
      {"UTF-8, a character cut between the parts",
       WrittenInTwoParts("u.nek", utf8Net.find('\xc3') + 1) + " |", {"--encoding=utf-8", "-"},
       "u.nek", "stdin", nullptr},
      {"a large net written in pieces of 1,000 bytes", "dd if=big.nek bs=1000 status=none |",
       {"-"}, "big.nek", "stdin", nullptr},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    // The rows share one directory. mkfifo fails on a name that exists, and a document left by an
    // earlier row could pass for a new one. Unlinking a name that is not there does nothing, so
    // the result is ignored.
    unlink((work / "p").c_str());
    unlink((work / "f.nek").c_str());
    unlink((work / "f.nek.tvnek").c_str());
    std::vector<std::string> arguments = row.arguments;
    arguments.insert(arguments.begin(), "--log=log");

    const ProgramResult result = RunConverterAfterShell(work.path(), row.setup, arguments);

    const std::string net = ReadFileBytes(work / row.net);
    const std::string expected =
        ImportedAs(ReadFileBytes(work / (std::string(row.net) + ".tvnek")), row.net, row.imported);
    EXPECT_EQ(result.exitStatus, 0);
    const std::string output = row.document == nullptr ? "stdout" : row.document;
    const std::string consoleLine = "'" + std::string(row.imported) + "' -> '" + output + "'\n";
    // The console line goes to whichever stream does not hold a document: standard error when the
    // document is on standard output, standard output when it is in a file.
    if (row.document == nullptr) {
      EXPECT_EQ(result.standardOutput, expected);
      EXPECT_EQ(result.standardError, consoleLine);
    } else {
      EXPECT_EQ(ReadFileBytes(work / row.document), expected);
      EXPECT_EQ(result.standardOutput, consoleLine);
      EXPECT_EQ(result.standardError, "");
    }
    const std::string logged = row.arguments.back() == "-" ? "stdin" : row.arguments.back();
    EXPECT_NE(ReadFileBytes(work / "log").find("\"input\":\"" + logged +
                                               "\",\"output\":\"" + output +
                                               "\",\"status\":\"written\""),
              std::string::npos);
    // The size is that of the whole net. A run that stopped at the pause would have counted only
    // the first part, 300 bytes for n.nek.
    EXPECT_NE(ReadFileBytes(work / "log").find("\"input_bytes\":" + std::to_string(net.size())),
              std::string::npos);
  }
}

TEST(StandardInput, StandardOutputThatIsTheInputFileIsNotWritten) {
  const std::string refused =
      "nek2travix: stdout: would replace an input file\n'stdin' Unable to write 'stdout'!\n";
  static const struct {
    const char* what;
    // These redirections open n.nek without emptying it, as a plain ">" would do before the
    // converter even started. Through the hard link the two names differ but the file is the same,
    // so comparing names would not find it out. The last row is refused although --check writes no
    // document.
    std::string setup;
    std::vector<std::string> arguments;
  } kCases[] = {
      {"read and written", "exec < n.nek 1<> n.nek", {"-"}},
      {"appended to", "exec < n.nek >> n.nek", {"-"}},
      {"appended to through a hard link", "ln n.nek m.nek; exec < n.nek >> m.nek", {"-"}},
      {"/dev/stdin, appended to", "exec < n.nek >> n.nek", {"/dev/stdin"}},
      {"checked", "exec < n.nek >> n.nek", {"--check", "-"}},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    const std::string net = ReadFileBytes(NEK2TRAVIX_EXAMPLES "/minimal.nek");
    WriteFileBytes(work / "n.nek", net);
    std::vector<std::string> arguments = row.arguments;
    arguments.insert(arguments.begin(), "--log=log");

    const ProgramResult result = RunConverterAfterShell(work.path(), row.setup, arguments);

    EXPECT_EQ(result.exitStatus, 1);
    // Standard output is n.nek itself here, so the capture stays empty whatever is written. The
    // comparison of the file with the bytes kept in net is what shows that nothing was added or
    // replaced.
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, refused);
    EXPECT_EQ(ReadFileBytes(work / "n.nek"), net);
    EXPECT_NE(ReadFileBytes(work / "log").find("\"output\":\"stdout\",\"status\":\"failed\""),
              std::string::npos);
  }
}

}  // namespace
