/*
 * Holds the section readers and the walk to the same bound on sentinel lines. One test cuts
 * sections short and measures from the cursor how far a reader went; the other checks the walk's
 * end and the sentinel test against files of known length. Both rely on LoadLines appending the
 * sentinel lines after the given ones.
 */
#include "readers/sentinel_lines.h"

#include <string>
#include <vector>

#include "readers/arc_section.h"
#include "readers/coarse_section.h"
#include "readers/comment_section.h"
#include "readers/place_transition_sections.h"
#include "support/document_fixture.h"

namespace {

class SentinelLinesTest : public DocumentFixture {
 protected:
  // Reads the section that the first line opens, cursor on that line.
  bool ReadSection(char letter) {
    lines_.GoToLine(0);
    if (letter == 'A') return ReadArcSection(lines_);
    if (letter == 'C') return ReadCommentSection(lines_);
    if (letter == 'P') return ReadPlaceSection(lines_, "1");
    if (letter == 'T') return ReadTransitionSection(lines_, "1");
    return ReadCoarseSection(lines_, "1");
  }
};

// Sections that the file's end cuts short, each as far as a reader can get
// before it must meet the sentinel lines.
TEST_F(SentinelLinesTest, NoReaderReadsMoreSentinelLinesThanTheWalk) {
  static const struct {
    char letter;
    std::vector<std::string> lines;
  } kCases[] = {
      {'A', {"A {"}},
      {'A', {"A {", "x 1 0 [a] 0 0"}},
      {'A', {"A {", "x 1 0 [a] 0 0", "skip"}},
      {'A', {"A {", "x 1 0 [a] 0 0", "skip", "\"quoted\""}},
      {'C', {"C {"}},
      {'C', {"C {", "x N 0 1 2"}},
      {'C', {"C {", "x N 0 1 2", "text"}},
      {'P', {"P {1"}},
      {'P', {"P {1", "x \"A\" 0 0 0 [a] 0"}},
      {'P', {"P {1", "x \"A\" 0 0 0 [a] 0", "M 0 I 1 N 0 1 2 3 4 0 0"}},
      {'T', {"T {1"}},
      {'T', {"T {1", "x \"T\" 0 0 [a] 0 0", "comment"}},
      {'V', {"V {1"}},
      {'V', {"V {1", "x \"V\" 0 P"}},
      {'V', {"V {1", "x \"V\" 0 P", "M 0 I 1 N 0 1 2 3 4"}},
  };
  size_t deepest = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    StartFreshFile();
    LoadLines(c.lines);
    // The reader has to fail for the measurement to count: its cursor then rests on the line that
    // stopped it.
    EXPECT_FALSE(ReadSection(c.letter));
    const size_t cursor = lines_.GetCurrentLine();
    ASSERT_LT(cursor, lines_.GetLineCount());
    // Checked before the subtraction below, which is unsigned and would wrap if the reader had
    // stopped within the section's own lines.
    ASSERT_GE(cursor, c.lines.size());
    // With two lines of its own, the arc section "A {" and its description take indexes 0 and 1; a
    // cursor at 3 gives 3 - 2 + 1 = 2 sentinel lines read.
    const size_t read = cursor - c.lines.size() + 1;
    EXPECT_LE(read, sentinelLinesRead);
    if (read > deepest) deepest = read;
  }
  // Equality, not just a limit: if no case reached sentinelLinesRead, the constant would be larger
  // than these readers need.
  EXPECT_EQ(deepest, sentinelLinesRead) << "the bound is no longer tight";
}

TEST_F(SentinelLinesTest, WalkCoversEveryLineOfTheFileAndStaysInTheLines) {
  for (size_t count = 0; count < 4; ++count) {
    SCOPED_TRACE(count);
    LoadLines(std::vector<std::string>(count, "line"));
    const size_t end = WalkEndLine(lines_);
    EXPECT_EQ(end, count + sentinelLinesRead);
    EXPECT_LE(end, lines_.GetLineCount());
    for (size_t i = 0; i < lines_.GetLineCount(); ++i)
      EXPECT_EQ(IsSentinelLine(lines_, i), i >= count) << i;
  }
}

}  // namespace
