// The command line as scripts probe it: the help and version switches
// answer on standard output and convert nothing, a wrong command line gets
// the usage lines on standard error, the options take their values in every
// form, and "--" makes a name that looks like a switch a file again.
#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

#include "driver/option_table.h"
#include "support/program_runner.h"

namespace {

const std::string kUsage =
    "Usage: nek2travix [OPTION]... FILE...\n"
    "  or:  nek2travix [OPTION]... --files-from=LIST\n"
    "  or:  nek2travix [OPTION]... -\n"
    "  or:  nek2travix -h | --help\n"
    "  or:  nek2travix --version\n";
const std::string kTryHelp = "Try 'nek2travix --help' for more information.\n";
const std::string kVersion = std::string("nek2travix ") + NEK2TRAVIX_VERSION +
                             "\n"
                             "Copyright (C) 2026 nek2travix developers\n"
                             "License: MIT <https://opensource.org/licenses/MIT>\n"
                             "This is free software: you are free to change and "
                             "redistribute it.\n"
                             "There is NO WARRANTY, to the extent permitted by law.\n";

// The text for a wrong command line whose complaint is complaint.
std::string Wrong(const std::string& complaint) {
  return "nek2travix: " + complaint + "\n" + kUsage + kTryHelp;
}

// What --help prints, for the rows that expect it; its content is checked
// on its own below.
const std::string& Help() {
  static const std::string help = [] {
    TemporaryDirectory work;
    return RunConverterProgram(work.path(), {"--help"}).standardOutput;
  }();
  return help;
}

struct SwitchCase {
  std::vector<std::string> arguments;
  int exitStatus;
  std::string standardOutput;
  std::string standardError;
  // The file, present in the working directory beforehand, whose document
  // must be written; empty when none may be.
  std::string converted;
};

TEST(CommandLineSwitches, AnswerOnTheRightStreamAndConvertOnlyFiles) {
  static const SwitchCase kCases[] = {
      {{"-h"}, 0, Help(), "", ""},
      {{"--help"}, 0, Help(), "", ""},
      {{"--help", "net.nek"}, 0, Help(), "", ""},
      {{"net.nek", "-h"}, 0, Help(), "", ""},
      {{"--help", "-x"}, 0, Help(), "", ""},
      {{"-q", "-j", "2", "--help"}, 0, Help(), "", ""},
      {{"--version"}, 0, kVersion, "", ""},
      {{"--version", "net.nek"}, 0, kVersion, "", ""},
      {{}, 2, "", Wrong("The required parameter 'FILE' was not specified."), ""},
      {{"-q"}, 2, "", Wrong("The required parameter 'FILE' was not specified."), ""},
      {{"-x", "net.nek"}, 2, "", Wrong("Unknown option 'x'"), ""},
      {{"-x", "--help"}, 2, "", Wrong("Unknown option 'x'"), ""},
      {{"--verbose", "net.nek"}, 2, "", Wrong("Unknown long option 'verbose'"), ""},
      {{"--version=2"}, 2, "", Wrong("Unexpected characters following option 'version'."), ""},
      // Options whose names are no letters are named as they were typed.
      {{"--*", "net.nek"}, 2, "", Wrong("Unknown long option '*'"), ""},
      {{"-%", "net.nek"}, 2, "", Wrong("Unknown option '%'"), ""},
      {{"-\xe9", "net.nek"}, 2, "", Wrong("Unknown option '\xe9'"), ""},
      {{"-\xc3\xa9", "net.nek"}, 2, "", Wrong("Unknown option '\xc3\xa9'"), ""},
      {{"---", "net.nek"}, 2, "", Wrong("Unknown long option '-'"), ""},
      {{"--x*", "net.nek"}, 2, "", Wrong("Unknown long option 'x'"), ""},
      {{"---x*", "net.nek"}, 2, "", Wrong("Unknown long option '-x'"), ""},
      {{"-q", "--%=1", "-*", "net.nek"}, 2, "", Wrong("Unknown long option '%=1'"), ""},
      {{"--zzzzzzzzzz0", "-%", "net.nek"}, 2, "", Wrong("Unknown long option 'zzzzzzzzzz0'"), ""},
      {{"-j", "-%", "net.nek"}, 2, "", Wrong("Invalid number of jobs '-%'."), ""},
      {{"--help", "--*"}, 0, Help(), "", ""},
      {{"-j", "x", "net.nek"}, 2, "", Wrong("Invalid number of jobs 'x'."), ""},
      {{"-j", "-1", "net.nek"}, 2, "", Wrong("Invalid number of jobs '-1'."), ""},
      {{"-j", "+2", "net.nek"}, 2, "", Wrong("Invalid number of jobs '+2'."), ""},
      {{"-j", " 2", "net.nek"}, 2, "", Wrong("Invalid number of jobs ' 2'."), ""},
      {{"-j", "2x", "net.nek"}, 2, "", Wrong("Invalid number of jobs '2x'."), ""},
      {{"-j", "1.5", "net.nek"}, 2, "", Wrong("Invalid number of jobs '1.5'."), ""},
      {{"-j", "", "net.nek"}, 2, "", Wrong("Invalid number of jobs ''."), ""},
      {{"--jobs=x", "net.nek"}, 2, "", Wrong("Invalid number of jobs 'x'."), ""},
      {{"-j", "99999999999999999999999", "net.nek"}, 2, "",
       Wrong("Invalid number of jobs '99999999999999999999999'."), ""},
      {{"-j"}, 2, "", Wrong("Option 'j' requires a value."), ""},
      {{"net.nek", "-j"}, 2, "", Wrong("Option 'j' requires a value."), ""},
      {{"--", "-h"}, 0, "'-h' -> '-h.tvnek'\n", "", "-h"},
      {{"--", "--version"}, 0, "'--version' -> '--version.tvnek'\n", "", "--version"},
      {{"net.nek"}, 0, "'net.nek' -> 'net.nek.tvnek'\n", "", "net.nek"},
      {{"-q", "net.nek"}, 0, "", "", "net.nek"},
      {{"--quiet", "net.nek"}, 0, "", "", "net.nek"},
      {{"-j", "0", "net.nek"}, 0, "'net.nek' -> 'net.nek.tvnek'\n", "", "net.nek"},
      {{"-j4", "net.nek"}, 0, "'net.nek' -> 'net.nek.tvnek'\n", "", "net.nek"},
      {{"--jobs=4", "net.nek"}, 0, "'net.nek' -> 'net.nek.tvnek'\n", "", "net.nek"},
      {{"--jobs", "4", "net.nek"}, 0, "'net.nek' -> 'net.nek.tvnek'\n", "", "net.nek"},
      {{"-q", "-j", "3", "net.nek"}, 0, "", "", "net.nek"},
  };
  for (const SwitchCase& row : kCases) {
    std::string command = "nek2travix";
    for (const std::string& argument : row.arguments) command += " " + argument;
    SCOPED_TRACE(command);
    TemporaryDirectory work;
    for (const char* name : {"net.nek", "-h", "--version"})
      WriteFileBytes(work / name, kNetHeader);

    const ProgramResult result = RunConverterProgram(work.path(), row.arguments);
    EXPECT_EQ(result.exitStatus, row.exitStatus);
    EXPECT_EQ(result.standardOutput, row.standardOutput);
    EXPECT_EQ(result.standardError, row.standardError);
    for (const char* name : {"net.nek", "-h", "--version"}) {
      const bool wanted = row.converted == name;
      EXPECT_EQ(FileExists(work / (std::string(name) + ".tvnek")), wanted) << name;
    }
  }
}

// A reader that has gone, as head(1) goes, fails a run that converts, but
// not an answer to --help or --version, nor a wrong command line, which
// writes only on standard error. A full disk fails the answers too
// (Batch.ConsoleThatCannotBeWrittenFailsTheRun).
TEST(CommandLineSwitches, ConsoleWhoseReaderHasGoneFailsOnlyAConversion) {
  static const struct {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string standardError;
  } kCases[] = {
      {{"--help"}, 0, ""},
      {{"-h"}, 0, ""},
      {{"--version"}, 0, ""},
      {{"-x"}, 2, Wrong("Unknown option 'x'")},
      {{"net.nek"}, 1, "nek2travix: the console lines could not be written\n"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.arguments[0]);
    TemporaryDirectory work;
    WriteFileBytes(work / "net.nek", kNetHeader);
    const ProgramResult result =
        StartConverter(work.path(), row.arguments, Console::kClosedPipe)->Finish();
    EXPECT_EQ(result.exitStatus, row.exitStatus);
    EXPECT_EQ(result.standardError, row.standardError);
  }
}

// The help in the usual form: the usage lines that a wrong command line
// also shows, every option, how the outputs are named and replaced, the
// exit statuses and where faults are reported.
TEST(CommandLineSwitches, HelpSaysHowTheProgramIsUsed) {
  const std::string& help = Help();
  EXPECT_EQ(help.substr(0, kUsage.size()), kUsage);
  for (const char* option :
       {"\n  -q, --quiet ", "\n  -j, --jobs=N ", "\n  -o, --output-dir=DIR\n",
        "\n  -u, --update ", "\n      --check ", "\n      --log=FILE ",
        "\n      --files-from=LIST\n", "\n  -0, --null ", "\n      --ignore-case\n",
        "\n      --list ",
        "\n      --encoding=NAME\n", "\n      --svg ", "\n      --report=FILE\n",
        "\n  -h, --help ", "\n      --version ", "\n  -- "})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  for (const char* words :
       {"FILE.tvnek", "'*'", "temporary file", "\nExit status:\n", "\n  0 ", "\n  1 ",
        "\n  2 ", "terminal", "\n  nek2travix -j 0 -u -o converted --log run.jsonl --ignore-case '*.nek'\n",
        "{\"type\":\"summary\","})
    EXPECT_NE(help.find(words), std::string::npos) << words;
  EXPECT_EQ(help, HelpText(NEK2TRAVIX_BUG_REPORT));
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(line.size(), 79u) << line;
}

// The synopsis of the manual page, as groff renders it, holds the usage
// lines of the help, each without its lead-in and with the operand in the
// page's spelling.
TEST(CommandLineSwitches, ManualPageShowsTheUsageLines) {
  const std::string command = std::string("groff -man -Tascii -P-cbou '") +
                              NEK2TRAVIX_MANUAL + "' | sed -n '/^SYNOPSIS$/,/^$/p'";
  FILE* const rendered = popen(command.c_str(), "r");
  ASSERT_NE(rendered, nullptr);
  std::string page;
  char buffer[4096];
  for (size_t count; (count = fread(buffer, 1, sizeof buffer, rendered)) > 0;)
    page.append(buffer, count);
  ASSERT_EQ(pclose(rendered), 0);
  std::vector<std::string> synopsis;
  for (const std::string& line : Lines(kUsage)) {
    std::string usage = line.substr(line.find("nek2travix"));
    const size_t operand = usage.find("FILE...");
    if (operand != std::string::npos) usage.replace(operand, 7, "file ...");
    synopsis.push_back("       " + usage);
  }
  synopsis.insert(synopsis.begin(), "SYNOPSIS");
  synopsis.push_back("");
  EXPECT_EQ(Lines(page), synopsis);
}

}  // namespace
