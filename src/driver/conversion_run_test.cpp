// The conversion of one opened file when the engine runs out of memory
// while it writes the document: the console line says so, as it does when
// the document itself takes too much, standard error gives the reason, and
// nothing is left on disk.
#include "driver/conversion_run.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/util/OutOfMemoryException.hpp>

#include "document/node_registry.h"
#include "document/output_file.h"
#include "document/xml_engine.h"
#include "driver/command_line.h"
#include "records/console.h"
#include "readers/file_names.h"
#include "readers/sentinel_lines.h"
#include "support/program_runner.h"

namespace {

size_t ThrowOutOfMemory(const void*, size_t, size_t, FILE*) {
  throw xercesc::OutOfMemoryException();
}

TEST(ConversionRun, MemoryRunningOutWhileWritingIsReportedAsSuch) {
  ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
  TemporaryDirectory work;
  WriteFileBytes(work / "net.nek", kNetHeader);
  WriteFileBytes(work / "net.nek.tvnek", "earlier\n");
  wxTextFile input;
  ASSERT_TRUE(input.Open(NameFromBytes((work / "net.nek").c_str()), wxConvISO8859_1));
  for (size_t i = 0; i < sentinelLineCount; ++i) input.AddLine(sentinelLine);
  const OutputCalls saved = outputCalls;
  outputCalls.write = ThrowOutOfMemory;

  FileOutcome outcome;
  const bool written = ConversionRun(RunOptions(), input, outcome);
  outputCalls = saved;
  ResetRegistry();
  ::testing::internal::CaptureStdout();
  PrintOutcome(outcome, false);
  fflush(stdout);
  const std::string console = ::testing::internal::GetCapturedStdout();

  EXPECT_FALSE(written);
  EXPECT_EQ(console, "'net.nek' Out of memory!\n");
  const std::string reason = "the conversion needs more memory than there is";
  EXPECT_EQ(StandardErrorText(outcome, false), "nek2travix: " + (work / "net.nek") + ": " + reason +
                                            "; the earlier " + (work / "net.nek.tvnek") +
                                            " is kept and was not made from this input\n");
  EXPECT_EQ(outcome.failureLine, 0u);
  EXPECT_EQ(outcome.failureReason, reason);
  EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"net.nek", "net.nek.tvnek"}));
  EXPECT_EQ(ReadFileBytes(work / "net.nek.tvnek"), "earlier\n");
}

}  // namespace
