// The peak memory a conversion is expected to take against the peak the
// converter reaches: the estimate covers the nets that take the most
// memory per input byte and a net of realistic shape, and for the heaviest
// of them stays close enough that parallel jobs are not held back for
// nothing.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "driver/machine_resources.h"
#include "support/program_runner.h"

namespace {

// About a mebibyte of each shape.
constexpr size_t kBendPoints = 1 << 18;
constexpr size_t kPlaces = 1 << 14;
constexpr size_t kComments = 1 << 15;

// One arc whose one drawing has a bend point for every 4 bytes.
std::string BendPointsNet() {
  std::string net = kNetHeader +
                    "P {1\nx \"\" 0 0 0 [0] 0\nM 0 I 1 N 0 0 0 0 0 0 0\n}\n"
                    "T {1\nx \"\" 0 0 [0] 0 0\nM 0 I 2 N 0 0 0 0 0 0 0 0\n}\n"
                    "A {\nx 1 0 [0] 0 0\n0\n"
                    "M 0 I 3 N 0 P 1 I 1 N 0 T 1 I 2 N 0 0 0 0 0 1";
  for (size_t point = 0; point < kBendPoints; ++point) net += " 0 0";
  return net + "\n}\n";
}

std::string EmptyPlacesNet() {
  std::string net = kNetHeader;
  for (size_t place = 1; place <= kPlaces; ++place) {
    const std::string number = std::to_string(place);
    net += "P {" + number + "\nx \"\" 0 0 0 [0] 0\nM 0 I " + number + " N 0 0 0 0 0 0 0\n}\n";
  }
  return net;
}

std::string EmptyCommentsNet() {
  std::string net = kNetHeader;
  for (size_t comment = 0; comment < kComments; ++comment) net += "C {\ncm N 0 0 0\n    \"\"\n}\n";
  return net;
}

TEST(MemoryEstimate, CoversThePeakOfTheHeaviestNetsPerByte) {
#ifdef NEK2TRAVIX_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory is no part of the estimate";
#endif
  struct NetCase {
    const char* name;
    std::string bytes;
    // The estimate is at most this many times the peak.
    double overestimate;
  };
  const NetCase kCases[] = {
      {"bend points", BendPointsNet(), 1.2},
      {"empty places", EmptyPlacesNet(), 1.3},
      {"empty comments", EmptyCommentsNet(), 1.5},
      {"realistic net", ReadFileBytes(std::string(NEK2TRAVIX_CASES) + "/realistic_net.nek"), 1.5},
  };
  for (const NetCase& row : kCases) {
    SCOPED_TRACE(row.name);
    TemporaryDirectory work;
    WriteFileBytes(work / "net.nek", row.bytes);
    const MeasuredRun run = RunConverterMeasured(work.path(), {"net.nek"});
    ASSERT_EQ(run.result.standardOutput, "'net.nek' -> 'net.nek.tvnek'\n");
    ASSERT_GT(run.maxResidentKilobytes, 0);
    const uint64_t peak = uint64_t(run.maxResidentKilobytes) * 1024;
    const uint64_t estimate = EstimatedPeakMemory(row.bytes.size());
    RecordProperty(std::string(row.name) + " peak kB", std::to_string(run.maxResidentKilobytes));
    EXPECT_GE(estimate, peak) << row.bytes.size() << " bytes";
    EXPECT_LE(estimate, row.overestimate * peak) << row.bytes.size() << " bytes";
  }
}

}  // namespace
