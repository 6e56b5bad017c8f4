// The peak memory a conversion is expected to take against the peak the
// converter reaches, with and without a picture, for every shape of net
// that the benchmark's generators make: the estimate from the file's size
// is at least a tenth above the peak, and the estimate from the lines read
// is never below it nor half again above it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/textfile.h>

#include "jobs/peak_estimate.h"
#include "support/program_runner.h"

namespace {

struct ShapeCase {
  const char* name;
  // The generator in bench/ and its arguments before the output's path;
  // empty for the realistic net of the test cases.
  std::string generator;
};

const ShapeCase kShapes[] = {
    {"realistic net", ""},
    {"seeded, N = 200", "generate_net.py --nodes 200"},
    {"seeded, N = 2,000", "generate_net.py --nodes 2000"},
    {"bend points", "dense_net.py --kind points --bytes 1000000"},
    {"places", "dense_net.py --kind places --bytes 1000000"},
    {"drawings", "dense_net.py --kind drawings --bytes 1000000"},
    {"comments", "dense_net.py --kind comments --bytes 1000000"},
    {"short comments", "dense_net.py --kind short-comments --bytes 1000000"},
    {"short comments, 4 MB", "dense_net.py --kind short-comments --bytes 4000000"},
    {"long comments", "dense_net.py --kind long-comments --bytes 1000000"},
    {"arcs", "dense_net.py --kind arcs --bytes 1000000"},
    {"coarse nodes", "dense_net.py --kind coarse --bytes 1000000"},
    {"crafted place line", "crafted_net.py --kind P --bytes 1000000 --matching"},
    {"crafted arc line, failing", "crafted_net.py --kind A --bytes 1000000"},
};

// The lines of the net as the converter reads them.
LineCounts CountsOfNet(const std::string& path) {
  wxTextFile text;
  EXPECT_TRUE(text.Open(path, wxConvISO8859_1));
  return CountLineKinds(text, text.GetLineCount());
}

TEST(MemoryEstimate, BoundsThePeakOfEveryShapeOfNet) {
#ifdef NEK2TRAVIX_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory is no part of the estimate";
#endif
  for (const ShapeCase& row : kShapes) {
    SCOPED_TRACE(row.name);
    TemporaryDirectory work;
    const std::string net = work / "net.nek";
    if (row.generator.empty()) {
      WriteFileBytes(net, ReadFileBytes(std::string(NEK2TRAVIX_CASES) + "/realistic_net.nek"));
    } else {
      const std::string command =
          "python3 " + std::string(NEK2TRAVIX_BENCH) + "/" + row.generator + " " + net;
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const uint64_t size = ReadFileBytes(net).size();
    const LineCounts counts = CountsOfNet(net);
    for (const bool picture : {false, true}) {
      SCOPED_TRACE(picture ? "--svg" : "no picture");
      std::vector<std::string> arguments = {"net.nek"};
      if (picture) arguments.insert(arguments.begin(), "--svg");
      const MeasuredRun run = RunConverterMeasured(work.path(), arguments);
      ASSERT_GT(run.maxResidentKilobytes, 0);
      const double peak = double(run.maxResidentKilobytes) * 1024;
      const double fromSize = double(EstimatedPeakMemory(size, picture));
      const double fromLines = double(EstimatedPeakOfLines(counts, picture));
      RecordProperty(std::string(row.name) + (picture ? " --svg" : "") + " peak kB",
                     std::to_string(run.maxResidentKilobytes));
      EXPECT_GE(fromSize, 1.1 * peak) << size << " bytes";
      EXPECT_GE(fromLines, peak) << size << " bytes";
      EXPECT_LE(fromLines, 1.5 * peak) << size << " bytes";
    }
  }
}

}  // namespace
