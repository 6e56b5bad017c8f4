// The command line as scripts probe it: the help and version switches
// answer on standard output and convert nothing, a wrong command line gets
// the usage text on standard error, and "--" makes a name that looks like a
// switch a file again.
#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

const std::string kUsage =
    "Convert NEK files to TRAVIX 2 format. Parses v4.3 NEK-format files only!\n"
    "Usage: nek2travix [-h] [--version] nek_file...\n"
    "  -h, --help\tshow this help text and exit\n"
    "  --version \tshow the version and exit\n";
const std::string kVersion = std::string("nek2travix ") + NEK2TRAVIX_VERSION + "\n";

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
      {{"-h"}, 0, kUsage, "", ""},
      {{"--help"}, 0, kUsage, "", ""},
      {{"--help", "net.nek"}, 0, kUsage, "", ""},
      {{"net.nek", "-h"}, 0, kUsage, "", ""},
      {{"--help", "-x"}, 0, kUsage, "", ""},
      {{"--version"}, 0, kVersion, "", ""},
      {{"--version", "net.nek"}, 0, kVersion, "", ""},
      {{}, 2, "", kUsage + "The required parameter 'nek_file' was not specified.\n", ""},
      {{"-x", "net.nek"}, 2, "", kUsage + "Unknown option 'x'\n", ""},
      {{"-x", "--help"}, 2, "", kUsage + "Unknown option 'x'\n", ""},
      {{"--verbose", "net.nek"}, 2, "", kUsage + "Unknown long option 'verbose'\n", ""},
      {{"--version=2"}, 2, "", kUsage + "Unexpected characters following option 'version'.\n", ""},
      {{"--", "-h"}, 0, "'-h' -> '-h.tvnek'\n", "", "-h"},
      {{"--", "--version"}, 0, "'--version' -> '--version.tvnek'\n", "", "--version"},
      {{"net.nek"}, 0, "'net.nek' -> 'net.nek.tvnek'\n", "", "net.nek"},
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

}  // namespace
