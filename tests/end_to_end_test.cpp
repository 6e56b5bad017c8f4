// Every case under tests/cases is converted by the built program as a user
// would run it, under two locales: NAME.nek is the input, NAME.console the
// expected standard output, NAME.stderr the expected standard error (its
// absence means none), and NAME.nek.tvnek the expected document (its
// absence means no document may be written). Setting
// NEK2TRAVIX_REGENERATE=1 rewrites the expected files from the program's
// output instead, for review before committing.
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

const std::string kCases = NEK2TRAVIX_CASES;

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const std::string& file : ListDirectory(kCases)) {
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".nek") == 0)
      names.push_back(file.substr(0, file.size() - 4));
  }
  return names;
}

bool Regenerating() {
  const char* flag = std::getenv("NEK2TRAVIX_REGENERATE");
  return flag != nullptr && std::string(flag) == "1";
}

// The expected bytes of an optional file: none when it is not there.
std::string ExpectedIfThere(const std::string& path) {
  return FileExists(path) ? ReadFileBytes(path) : std::string();
}

void Regenerate(const std::string& name, const ProgramResult& result,
                const std::string& written, bool wasWritten) {
  const std::string base = kCases + "/" + name;
  WriteFileBytes(base + ".console", result.standardOutput);
  if (result.standardError.empty())
    std::remove((base + ".stderr").c_str());
  else
    WriteFileBytes(base + ".stderr", result.standardError);
  if (wasWritten)
    WriteFileBytes(base + ".nek.tvnek", written);
  else
    std::remove((base + ".nek.tvnek").c_str());
}

TEST(EndToEnd, EveryCaseConvertsByteForByte) {
  const std::vector<std::string> names = CaseNames();
  ASSERT_FALSE(names.empty()) << "no cases in " << kCases;
  for (const std::string& name : names) {
    const std::string base = kCases + "/" + name;
    for (const char* locale : kLocales) {
      SCOPED_TRACE(name + " under LC_ALL=" + locale);
      TemporaryDirectory work;
      const std::string input = name + ".nek";
      WriteFileBytes(work / input, ReadFileBytes(base + ".nek"));
      const ProgramResult result = RunConverterProgram(work.path(), {input}, locale);
      const bool wasWritten = FileExists(work / (input + ".tvnek"));
      const std::string written = wasWritten ? ReadFileBytes(work / (input + ".tvnek")) : "";
      if (Regenerating()) {
        Regenerate(name, result, written, wasWritten);
        continue;
      }
      const bool expectWritten = FileExists(base + ".nek.tvnek");
      EXPECT_EQ(result.standardOutput, ReadFileBytes(base + ".console"));
      EXPECT_EQ(result.standardError, ExpectedIfThere(base + ".stderr"));
      EXPECT_EQ(result.exitStatus, expectWritten ? 0 : 1);
      ASSERT_EQ(wasWritten, expectWritten);
      if (!expectWritten) continue;
      EXPECT_EQ(written, ReadFileBytes(base + ".nek.tvnek"));
      EXPECT_EQ(XmlWellFormednessError(written), "");
      EXPECT_EQ(ListDirectory(work.path()),
                (std::vector<std::string>{input, input + ".tvnek"}))
          << "a temporary file was left behind";
    }
  }
  if (Regenerating()) GTEST_SKIP() << "expected files written anew, nothing compared";
}

}  // namespace
