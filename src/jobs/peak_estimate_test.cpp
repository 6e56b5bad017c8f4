// The estimates of a conversion's peak: from the size, growing with it up
// to the largest number, and more with a picture; from the lines, each
// line counted in the kind its section and its start give it.
#include "jobs/peak_estimate.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// An input too large for its estimate to be held, as an input of more than
// a hundredth of the largest number is at well over 100 bytes a byte, is
// estimated at the largest number instead of wrapping round.
TEST(PeakEstimate, EstimateFromSizeGrowsWithTheInputUpToTheLargestNumber) {
  static const uint64_t kHeldSizes[] = {0, 1, 1 << 20, uint64_t{1} << 40, UINT64_MAX / 1000};
  static const uint64_t kTooLargeSizes[] = {UINT64_MAX / 100, UINT64_MAX / 2, UINT64_MAX};
  for (const bool picture : {false, true}) {
    uint64_t previous = 0;
    for (const uint64_t size : kHeldSizes) {
      SCOPED_TRACE(size);
      const uint64_t estimate = EstimatedPeakMemory(size, picture);
      EXPECT_GT(estimate, size);
      EXPECT_GT(estimate, previous);
      EXPECT_LT(estimate, UINT64_MAX);
      if (size > 0 && !picture) {
        EXPECT_LT(estimate, EstimatedPeakMemory(size, true));
      }
      previous = estimate;
    }
    for (const uint64_t size : kTooLargeSizes)
      EXPECT_EQ(EstimatedPeakMemory(size, picture), UINT64_MAX);
  }
}

struct KindCount {
  LineKind kind;
  uint64_t lines;
  uint64_t bytes;
  uint64_t words;
};

struct LinesCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<KindCount> counts;
};

const LinesCase kLinesCases[] = {
    {"a place: opening, description and comment, drawing, close",
     {"# NEK V4.3 petri net", "P {1", "pl \"a\" 0 1 0 [0] 0", "\"note\"",
      "M 0 I 1 N 0 10 20 1 2 0 0", "}"},
     {{LineKind::kOutside, 1, 21, 5},
      {LineKind::kNodeOpening, 1, 5, 2},
      {LineKind::kNodeLine, 3, 19 + 7 + 2, 7 + 1 + 1},
      {LineKind::kNodeDrawing, 1, 26, 12}}},
    {"a transition and a coarse node",
     {"T {2", "M 0 I 1 N 0 0 0 0 0 0 0 0", "}", "V {1", "cn \"\" 0 P", "M 0 I 2 N 0 0 0 0 0",
      "}"},
     {{LineKind::kNodeOpening, 1, 5, 2},
      {LineKind::kNodeDrawing, 1, 26, 13},
      {LineKind::kNodeLine, 1, 2, 1},
      {LineKind::kCoarseOpening, 1, 5, 2},
      {LineKind::kCoarseLine, 2, 10 + 2, 4 + 1},
      {LineKind::kCoarseDrawing, 1, 20, 10}}},
    {"an arc's drawing words, tabs and runs of blanks counted once",
     {"A {", "ar 1 0 [0] 0 0", "0 0", "M 0 I 3 N 0 P 1 I 1 N 0 T 1 I 2 N 0 0 0 0 0 2  1\t2 3 4",
      "}"},
     {{LineKind::kArcOpening, 1, 4, 2},
      {LineKind::kArcLine, 3, 15 + 4 + 2, 6 + 2 + 1},
      {LineKind::kArcDrawing, 1, 55, 27}}},
    {"a comment's \"M \" line is a line of it; lines after its close are outside",
     {"C {", "M 0 N 0 1 2", "    \"text\"", "}", "", "P{1", " P {2"},
     {{LineKind::kCommentOpening, 1, 4, 2},
      {LineKind::kCommentLine, 3, 12 + 11 + 2, 6 + 1 + 1},
      {LineKind::kOutside, 3, 1 + 4 + 6, 0 + 1 + 2}}},
    {"a section that never closes holds the lines to the end",
     {"P {1", "M 0 I 1 N 0 0 0 0 0 0 0", "P {2", "x"},
     {{LineKind::kNodeOpening, 2, 10, 4},
      {LineKind::kNodeDrawing, 1, 24, 12},
      {LineKind::kNodeLine, 1, 2, 1}}},
};

TEST(PeakEstimate, LinesAreCountedByTheKindOfTheirSection) {
  for (const LinesCase& row : kLinesCases) {
    SCOPED_TRACE(row.name);
    wxTextFile text;
    for (const std::string& line : row.lines) text.AddLine(line);
    text.AddLine("P {9");
    const LineCounts counts = CountLineKinds(text, row.lines.size());
    LineCounts expected;
    for (const KindCount& count : row.counts) {
      const size_t kind = static_cast<size_t>(count.kind);
      expected.lines[kind] = count.lines;
      expected.bytes[kind] = count.bytes;
      expected.words[kind] = count.words;
    }
    for (size_t kind = 0; kind < static_cast<size_t>(LineKind::kKinds); ++kind) {
      SCOPED_TRACE(kind);
      EXPECT_EQ(counts.lines[kind], expected.lines[kind]);
      EXPECT_EQ(counts.bytes[kind], expected.bytes[kind]);
      EXPECT_EQ(counts.words[kind], expected.words[kind]);
    }
  }
}

// Every kind of line adds to the estimate; a picture adds more.
TEST(PeakEstimate, EveryLineAddsToTheEstimateFromLines) {
  const LineCounts none;
  const uint64_t empty = EstimatedPeakOfLines(none, false);
  EXPECT_GT(empty, uint64_t{18} << 20) << "the process alone";
  for (size_t kind = 0; kind < static_cast<size_t>(LineKind::kKinds); ++kind) {
    SCOPED_TRACE(kind);
    LineCounts one;
    one.lines[kind] = 1;
    one.bytes[kind] = 10;
    one.words[kind] = 3;
    EXPECT_GT(EstimatedPeakOfLines(one, false), empty);
    EXPECT_GE(EstimatedPeakOfLines(one, true), EstimatedPeakOfLines(one, false));
  }
}

}  // namespace
