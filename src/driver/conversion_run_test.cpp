// The conversion of one opened file when the engine runs out of memory
// while it writes the document: the console line says so, as it does when
// the document itself takes too much, standard error gives the reason, and
// nothing is left on disk. The text of the line a conversion failed on.
#include "driver/conversion_run.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/util/OutOfMemoryException.hpp>

#include "document/node_registry.h"
#include "document/output_file.h"
#include "document/xml_engine.h"
#include "options/run_options.h"
#include "places/run_inputs.h"
#include "readers/file_names.h"
#include "readers/sentinel_lines.h"
#include "records/console.h"
#include "support/program_runner.h"

namespace {

// Has fwrite's parameters so that it can take the place of outputCalls.write; its exception ends
// in the catch of ConversionRun.
size_t ThrowOutOfMemory(const void*, size_t, size_t, FILE*) {
  throw xercesc::OutOfMemoryException();
}

TEST(ConversionRun, MemoryRunningOutWhileWritingIsReportedAsSuch) {
  // The engine is started once for the process, so either test can run first or alone.
  ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
  TemporaryDirectory work;
  WriteFileBytes(work / "net.nek", kNetHeader);
  // Lies where the document would go; its being there brings the note about the earlier document
  // into standard error.
  WriteFileBytes(work / "net.nek.tvnek", "earlier\n");
  wxTextFile input;
  ASSERT_TRUE(input.Open(NameFromBytes((work / "net.nek").c_str()), wxConvISO8859_1));
  // ConversionRun expects the text to end with these lines, which are added in memory and are not
  // in the file on disk.
  for (size_t i = 0; i < sentinelLineCount; ++i) input.AddLine(sentinelLine);
  const OutputCalls saved = outputCalls;
  outputCalls.write = ThrowOutOfMemory;

  FileOutcome outcome;
  const bool written =
      ConversionRun(RunOptions(), DescribeInput(RunOptions(), input.GetName(), false), input, outcome);
  // outputCalls is shared by the whole process, so it is put back before the checks.
  outputCalls = saved;
  ResetRegistry();
  ::testing::internal::CaptureStdout();
  PrintOutcome(outcome, false);
  fflush(stdout);
  const std::string console = ::testing::internal::GetCapturedStdout();

  EXPECT_FALSE(written);
  // The console line has the base name alone, while standard error gives the path as the input was
  // shown.
  EXPECT_EQ(console, "'net.nek' Out of memory!\n");
  const std::string reason = "the conversion needs more memory than there is";
  EXPECT_EQ(StandardErrorText(outcome, false), "nek2travix: " + (work / "net.nek") + ": " + reason +
                                            "; the earlier " + (work / "net.nek.tvnek") +
                                            " is kept and was not made from this input\n");
  // Running out of memory belongs to no line, so the reason above follows the path without a line
  // number.
  EXPECT_EQ(outcome.failureLine, 0u);
  EXPECT_EQ(outcome.failureReason, reason);
  // A third name here would be a partly written document left behind.
  EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"net.nek", "net.nek.tvnek"}));
  EXPECT_EQ(ReadFileBytes(work / "net.nek.tvnek"), "earlier\n");
}

// The outcome of converting a file of bytes, opened as a run opens it.
FileOutcome ConvertedBytes(const TemporaryDirectory& work, const std::string& bytes,
                           bool readAsUtf8) {
  WriteFileBytes(work / "net.nek", bytes);
  wxTextFile input;
  // Latin-1 gives each byte its own character, even for UTF-8 input, which ConversionRun decodes
  // itself later. EXPECT is used because ASSERT needs a function that returns void.
  EXPECT_TRUE(input.Open(NameFromBytes((work / "net.nek").c_str()), wxConvISO8859_1));
  for (size_t i = 0; i < sentinelLineCount; ++i) input.AddLine(sentinelLine);
  RunOptions options;
  options.readAsUtf8 = readAsUtf8;
  FileOutcome outcome;
  EXPECT_FALSE(
      ConversionRun(options, DescribeInput(options, input.GetName(), false), input, outcome));
  ResetRegistry();
  return outcome;
}

TEST(ConversionRun, FailedLineIsGivenAsDecodedCutAndWithControlCharactersEscaped) {
  ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
  const std::string header = std::string(kNetHeader);
  static const struct {
    const char* what;
    std::string bytes;
    bool readAsUtf8;
    size_t line;
    std::optional<std::string> text;
  } kCases[] = {
      {"a control byte, a tab and a Latin-1 letter", header + "P {1\nx\x01\t\xDC\x85\n}\n",
       false, 3, std::string("x\\x01\\x09\xC3\x9C\\x85")},
      {"a line read as UTF-8, with a four-byte letter",
       header + "P {1\n\xF0\x9F\x98\x80 \xC3\x9C\n}\n", true, 3,
       std::string("\xF0\x9F\x98\x80 \xC3\x9C")},
      {"a line that is not UTF-8", header + "P {1\n}\n\xC3(\xFF\n", true, 4,
       std::string("\\xC3(\\xFF")},
      {"a long line, cut", header + "P {1\n" + std::string(300, 'y') + "\n}\n", false, 3,
       std::string(200, 'y')},
      {"a line of markup", header + "P {1\n<a>&]]>\n}\n", false, 3, std::string("<a>&]]>")},
      {"the header", "# NEK V4.2 petri net\r\nP {0\r\n}\r\n", false, 1,
       std::string("# NEK V4.2 petri net")},
      {"a section the file's end cuts short", header + "P {1\n", false, 3, std::nullopt},
      {"an empty file", "", false, 1, std::nullopt},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    const FileOutcome outcome = ConvertedBytes(work, row.bytes, row.readAsUtf8);
    EXPECT_EQ(outcome.failureLine, row.line);
    // An absent text and an empty one are told apart here: std::nullopt does not equal an empty
    // string.
    EXPECT_EQ(outcome.failureLineText, row.text);
  }
}

}  // namespace
