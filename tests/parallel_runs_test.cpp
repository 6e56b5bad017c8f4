// Runs of the converter that share one log, as `xargs -P` starts them:
// every console line reaches the log whole, never mixed with another run's.
#include <cstdlib>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

TEST(ParallelRuns, ConsoleLinesOfRunsSharingOneLogStayWhole) {
  TemporaryDirectory work;
  constexpr int kFilesPerRun = 1000;
  const std::string name = "a_net_with_a_name_long_enough_to_fill_buffers_";
  for (const char* run : {"a", "b"}) {
    for (int i = 0; i < kFilesPerRun; ++i)
      WriteFileBytes(work / (run + name + std::to_string(i) + ".nek"), kNetHeader);
  }
  const std::string binary = NEK2TRAVIX_BINARY;
  const std::string command = "cd '" + work.path() + "' && ('" + binary + "' 'a*.nek' & '" +
                              binary + "' 'b*.nek' & wait) > log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  const std::regex whole("'[ab]" + name + "[0-9]+\\.nek' -> '[ab]" + name +
                         "[0-9]+\\.nek\\.tvnek'");
  std::istringstream log(ReadFileBytes(work / "log"));
  int lines = 0;
  for (std::string line; std::getline(log, line); ++lines)
    EXPECT_TRUE(std::regex_match(line, whole)) << line;
  EXPECT_EQ(lines, 2 * kFilesPerRun);
}

}  // namespace
