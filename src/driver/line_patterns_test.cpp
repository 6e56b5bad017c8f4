// Every line pattern of the converter, the conversion run's and the
// readers', searched by the linear-time engine, gives the match and the
// groups that the library's backtracking expression gives on the same line.
#include "readers/line_pattern.h"

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/regex.h>

#include "driver/conversion_run.h"
#include "readers/arc_section.h"
#include "readers/coarse_section.h"
#include "readers/comment_section.h"
#include "readers/node_records.h"
#include "readers/place_transition_sections.h"

namespace {

using namespace std::string_literals;

// Counts what the library would otherwise print, such as the message of a
// search that gave up.
class CountingLog : public wxLog {
 public:
  size_t messages = 0;

 protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString&) override { ++messages; }
};

// One row of the test. It needs at least one line, because the test takes the first as a piece and
// picks the seeds by a remainder over their number. The alphabet may be short, as the shared
// pieces are added to it.
struct PatternCase {
  const char* name;
  const LinePattern& pattern;
  // Lines as Latin-1 bytes, compared as they are and as the seeds of
  // mutated lines; the first matches.
  std::vector<std::string> lines;
  // The pieces random lines are made of, with the first line.
  std::vector<std::string> alphabet;
};

// Bytes every alphabet shares: a tab, a NUL, a CDATA end, Latin-1 letters
// and the ends of the upper half.
const std::vector<std::string> kSharedPieces = {
    "\t", "\0"s, "]]>", "\x80", "\xe9", "\xff", "x", "\r", "\n"};

// Where a digit follows a hex escape the literal is split, as in "V4\xe9" "3 petri net", since
// \xe93 would be read as one escape. The s suffix keeps the text behind a NUL: "x \"\0\" 0 1 0 [a]
// 1" would otherwise stop after three bytes.
const PatternCase kPatterns[] = {
    {"header", headerPattern,
     {"# NEK V4.3 petri net", "x# NEK V4.3 petri nety", "# NEK V4x3 petri net",
      "# NEK V4.3 petri ne", "# nek v4.3 petri net", "#  NEK V4.3 petri net",
      "\t# NEK V4.3 petri net\t", "# NEK V4\xe9" "3 petri net", ""},
     {"# NEK V4", ".", "3 petri net", " ", "#", "N", "V4.3", "net"}},
    {"section", sectionPattern,
     {"P {1", "T {", "A {", "C {  x", "V {\t7", "x P {P {2", "P{1", "P  {1",
      "p {1", "Q {1", "P {\xe9\xff", "\xff {1", "x \xff {", "A {]]>", "PA {", "P {\0"s "9", "{P {"},
     {"C", "V", "P", "T", "A", " {", "{", " ", "1", "}"}},
    {"place description", placeDescriptionPattern,
     {"x \"p\" 0 1 0 [a] 1", "pl \"\" 0 12 0 [] 0", "pl \"\" 0 12 0 [x] 0",
      "x \"a\" b\" 0 1 0 [a] 1", "x \"a\" 0 1 0 [a] 0 \"b\" 0 2 0 [c] 1",
      "\"p\" 0 1 0 [a] 1", " \"p\" 0 1 0 [a] 1", "x \"p\" 0 1 0 [a] 2",
      "x \"p\" 0 1 0 [a]1", "x \"p\" 01 0 [a] 1", "x \"p\" 0 1 0 [a]] 1 ]",
      "x\t\"p\" 0 1 0 [a] 1", "x \"\t\" 0 1 0 [\t] 1\t", "x \"\xe9\xff\x80\" 0 1 0 [\xe9] 1",
      "x \"]]>\" 0 1 0 []]>] 1", "x \"p\" 0 1 0 [a] 1 trailing", "x \"p\" 0 1 0 [a] 10",
      "x \"p\" 0 1 0 [a] ", "x \"p\" 0 1 0 [a", "x \"", "x \"p\" 0 1 0 [[a]] 1 0 1 0 [b] 0",
      "x \"\0\" 0 1 0 [a] 1"s, "p\" 0 1 0 [a] 1", "x \"p\" 0 1"},
     {"x", " ", "\"", "0", "1", "12", "[", "]", "[a]", "a", " \"", "\" "}},
    {"transition description", transitionDescriptionPattern,
     {"x \"t\" 0 0 [a] 3 0", "tr \"\" 0 0 [] 5 12", "x \"t\" 0 0 [a] 6 0",
      "x \"t\" 0 0 [a] 3", "x \"t\" 0 0 [a] 3 ", "x \"t\" 0 [a] 3 0",
      "\"t\" 0 0 [a] 3 0", "x \"t\"\" 0 0 [a]] 3 0", "x\t\"t\" 0 0 [a] 3 0",
      "x \"\xe9\" 0 0 [\xff] 0 0 \x80", "x \"t\" 0 0 []]>] 3 0",
      "x \"a\" 0 0 [b] 1 0 \"c\" 0 0 [d] 2 0", "x \"t\" 0 0 [a] 3 0x", "x \"t"},
     {"x", " ", "\"", "0", "3", "5", "6", "[", "]", "[a]", "a", " \"", "\" "}},
    {"place graphics", placeGraphicsPattern,
     {"M 0 I 10 N 0 30 40 1 2 0 0", "M 2 I 10 N 0 -30 -40 -1 -2 -0 -0",
      "M 3 I 10 N 0 30 40 1 2 0 0", "M 0 I 10 N 0 30 40 1 2 0", "M 0 I 10 N 0 30 40 1 2 0 0 0",
      "xM 1 I 1 N 1 1 1 1 1 1 1x", "M 0 I 10 N 0 3-0 4--0 - -- 0 0",
      "M 0 I -1 N 0 30 40 1 2 0 0", "M 0 I 10 N 0 30 40 1 2 0\t0", "M 0 I 10  N 0 30 40 1 2 0 0",
      "M 0 I 1 M 0 I 2 N 3 4 5 6 7 8 9", "\xe9M 0 I 1 N 2 3 4 5 6 7 8\xff", "M 0 I 1 N 2 3 4 5 6 7 ",
      "10 N 0 30 40 1 2 0 0", "M 0 I 1"},
     {"M ", "0", "1", "2", "3", "-", " ", " I ", " N ", "12", "M 0 I ", "-5"}},
    {"transition graphics", transitionGraphicsPattern,
     {"M 1 I 11 N 0 50 60 7 8 0 0 0", "M 1 I 11 N 0 50 60 7 8 0 0", "M 2 I 1 N 2 3 4 5 6 7 8 9 10",
      "M 0 I 1 N 2 -3 -4 -5 -6 - - -", "M 0 I 1 N 2 3 4 5 6 7 8 9\t", "M 0 I 1 N 2 3 4 5 6 7 8 9x",
      "M 0 I 1 N 2 3 4 5 6 7 8 ", "M 0 I 1 N 2 3 4 5 6 7 8 9 M 1 I 2 N 3 4 5 6 7 8 9 0"},
     {"M ", "0", "1", "2", "-", " ", " I ", " N ", "12", "M 1 I ", "-5"}},
    {"arc description", arcDescriptionPattern,
     {"x 2 0 [a] 0 0", "ar 1 0 [0] 3 4", "x 2 0 [a] 4 0", "x 2 0 [a] 0 5", "2 0 [a] 0 0",
      " 2 0 [a] 0 0", "x 2 0 [] 0 0", "x 2 0 [a]] 0 0", "x 12 34 [a] [b] 0 0 9",
      "x\t2 0 [a] 0 0", "x 2 0 [\xe9\xff] 3 4\x80", "x 2 0 []]>] 0 0", "x \"a\" 1 [ x \"a\" 1 [ ",
      "x 2 0 [a] 0 ", "x 1 2 [a] 0 0 3 4 [b] 1 1"},
     {"x", " ", "0", "1", "3", "5", "[", "]", "[a]", "\"a\"", " 1 [ "}},
    {"arc graphics", arcGraphicsPattern,
     {"M 0 I 20 N 0 P 3 I 7 N 0 T 4 I 8 N 0 1 2 0 0 2 10 20 30 40",
      "M 3 I 20 N 0 V 3 I 7 N 0 P 4 I 8 N 0 -1 -2 - - 0 0",
      "M 0 I 20 N 0 P 3 I 7 N 0 T 4 I 8 N 0 1 2 0 0 2", "M 0 I 20 N 0 P 3 I 7 N 0 T 4 I 8 N 0 1 2 0 0 2 ",
      "M 0 I 20 N 0 P 3 I 7 N 0 T 4 I 8 N 0 1 2 0 0 2  1  2  ", "M 4 I 20 N 0 P 3 I 7 N 0 T 4 I 8 N 0 1 2 0 0 2 1",
      "M 0 I 20 N 0 X 3 I 7 N 0 T 4 I 8 N 0 1 2 0 0 2 1", "M 0 I 20 N 0 P 3 I 7 N 0 T 4 I 8 N 0 1 2 0 0 2 1\t2",
      "M 0 I 20 N 0 P 3 I 7 N 0 T 4 I 8 N 0 1 2 0 0 2 1 x 2", "xM 1 I 1 N 1 T 1 I 1 N 1 V 1 I 1 N 1 1 1 1 1 1 1\xe9",
      "0 I 20 N 0 P 3 I 7 N 0 T 4 I 8 N 0 1 2 0 0 2 10 20", "M 0 I 20 N 0 P 3 I 7 N 0 T 4 I 8 N 0 1 2 0 0 2 1"},
     {"M ", "0", "3", "-", " ", " I ", " N ", " P ", " T ", " V ", "M 0 I ", "12"}},
    {"coarse description", coarsePattern,
     {"x \"v\" 0 P", "cn \"\" 12 T", "x \"v\" 0 X", "x \"v\" 0 PT", "x \"v\" 0 p", "\"v\" 0 P",
      "x \"v\" \"w\" 1 T", "x \"v\" 0 P \"w\" 1 T", "x\t\"v\" 0 P", "x \"\xe9\xff\" 0 T\x80",
      "x \"]]>\" 0 P]]>", "x \"v\" -1 P", "x \"v\" 0 ", "x \"v"},
     {"x", " ", "\"", "0", "12", "P", "T", "a", " \"", "\" "}},
    {"coarse graphics", coarseGraphicsPattern,
     {"M 0 I 12 N 0 5 5 1 1", "M 0 I 12 N 0 -5 -5 -1 -1 9 9", "M 1 I 12 N 0 5 5 1 1",
      "M 0 I 12 N 0 5 5 1", "M 0 I 12 N 0 5 5 1 ", "M 0 I -1 N 0 5 5 1 1", "M 0 I 12 N 0 5 5 1 1x",
      "M 0 I 1 N 0 -- - 5- -5", "\xe9M 0 I 1 N 0 1 2 3 4\xff"},
     {"M 0 I ", "M ", "0", "1", "-", " ", " I ", " N ", "12"}},
    {"comment description", commentPattern,
     {"x N 0 10 20", "cm N 12 34 56", "N 0 10 20", " N 0 10 20", "x N 0 10 -20", "x N 0 10 ",
      "x N 0 10 20 30", "x N N 0 1 2", "0 10 20", "x N 0 1", "x\tN 0 10 20", "x N 0 10\t20", "\xe9 N 0 1 2\xff",
      "]]> N 0 1 2]]>", "M 0 M 0 M 0 ", "x N 1 2 3 N 4 5 6"},
     {"x", " ", "N", " N ", "0", "12", "M 0 ", "-"}},
};

// Both engines' reading of one line: whether it matched and each group as
// offset and length.
struct Reading {
  bool matched = false;
  // Holds one entry for each group on a match and nothing otherwise, so that two failed readings
  // compare equal.
  std::vector<std::pair<size_t, size_t>> groups;
  bool operator==(const Reading& other) const {
    return matched == other.matched && groups == other.groups;
  }
};

// Lets the test framework print a reading when a comparison fails: "match (2, 5)" is a single
// group of five characters that starts at offset 2.
std::ostream& operator<<(std::ostream& out, const Reading& reading) {
  if (!reading.matched) return out << "no match";
  out << "match";
  for (const auto& [start, length] : reading.groups)
    out << " (" << start << ", " << length << ")";
  return out;
}

Reading ReferenceReading(const wxRegEx& reference, size_t count,
                         const wxString& line) {
  Reading reading;
  reading.matched = reference.Matches(line);
  // Group 0 is the whole match, so the pattern's own groups are numbered from 1 to count, where
  // the array in OwnReading starts at 0.
  for (size_t i = 1; reading.matched && i <= count; ++i) {
    size_t start = 0;
    size_t length = 0;
    // A group that cannot be fetched ends the loop and turns the reading into no match; the entry
    // added for it is cleared below.
    reading.matched = reference.GetMatch(&start, &length, i);
    reading.groups.emplace_back(start, length);
  }
  if (!reading.matched) reading.groups.clear();
  return reading;
}

Reading OwnReading(const LinePattern& pattern, size_t count, const wxString& line) {
  Reading reading;
  std::vector<TextSpan> groups(count);
  reading.matched = MatchGroups(pattern, line, groups.data(), count);
  // The spans point into the line's own wide characters, so the distance from wc_str() is an
  // offset in characters, the unit GetMatch reports. The line must stay unchanged between the
  // search and this subtraction.
  for (size_t i = 0; reading.matched && i < count; ++i)
    reading.groups.emplace_back(groups[i].data - line.wc_str(), groups[i].size);
  return reading;
}

std::string RandomLine(std::mt19937& random, const std::vector<std::string>& pieces) {
  std::string line;
  // From 0 to 23 pieces, so the empty line can turn up too.
  const size_t count = random() % 24;
  for (size_t i = 0; i < count; ++i) line += pieces[random() % pieces.size()];
  return line;
}

// The line with one to three pieces put in, cut out or doubled.
std::string MutatedLine(std::mt19937& random, std::string line,
                        const std::vector<std::string>& pieces) {
  // Each edit works on the result of the one before, so a later one can cut or double a piece just
  // put in.
  for (size_t edits = 1 + random() % 3; edits > 0; --edits) {
    const size_t at = line.empty() ? 0 : random() % (line.size() + 1);
    // From 0 to 3 bytes and never past the end: with 10 bytes and at = 8, a draw of 3 gives min(2,
    // 3) = 2. The cut falls on bytes, not on the alphabet's pieces, and a length of 0 makes the
    // last two kinds of edit change nothing.
    const size_t length = std::min<size_t>(line.size() - at, random() % 4);
    switch (random() % 3) {
      case 0: line.insert(at, pieces[random() % pieces.size()]); break;
      case 1: line.erase(at, length); break;
      default: line.insert(at, line.substr(at, length)); break;
    }
  }
  return line;
}

TEST(LinePattern, EveryPatternReadsEveryLineAsTheLibraryExpressionDoes) {
  CountingLog log;
  wxLog* const previous = wxLog::SetActiveTarget(&log);
  // The fixed seed and the plain remainders taken from the generator give the same lines on every
  // run, so a failure can be repeated. One generator serves the rows in turn, and a row added in
  // the middle changes the lines drawn for those after it.
  std::mt19937 random(20261221);
  for (const PatternCase& row : kPatterns) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.pattern.compiled.ok()) << row.pattern.compiled.error();
    // The reference is built from the text the compiled pattern keeps, so both engines get the
    // same expression and no second copy has to be kept in step.
    const wxRegEx reference(row.pattern.compiled.pattern(), wxRE_EXTENDED);
    ASSERT_TRUE(reference.IsValid());
    // Asked of the compiled pattern, so a pattern that gains or loses a group needs no change
    // here, and both readings fetch the same number.
    const size_t count = row.pattern.compiled.NumberOfCapturingGroups();
    std::vector<std::string> pieces = row.alphabet;
    // A whole matching line as one piece lets random lines hold a match with other text around it,
    // or several matches.
    pieces.push_back(row.lines.front());
    pieces.insert(pieces.end(), kSharedPieces.begin(), kSharedPieces.end());
    std::vector<std::string> lines = row.lines;
    for (int i = 0; i < 3000; ++i) lines.push_back(RandomLine(random, pieces));
    for (int i = 0; i < 3000; ++i)
      lines.push_back(MutatedLine(random, row.lines[random() % row.lines.size()], pieces));
    size_t matches = 0;
    for (const std::string& bytes : lines) {
      // Latin-1 makes one character of each byte, and the size given keeps a NUL and what follows
      // it in the line.
      const wxString line(bytes.data(), wxConvISO8859_1, bytes.size());
      const Reading expected = ReferenceReading(reference, count, line);
      EXPECT_EQ(OwnReading(row.pattern, count, line), expected) << "line \"" << bytes << "\"";
      if (expected.matched) ++matches;
    }
    // A character beyond Latin-1, which no file's line holds, where the
    // table's lines have 0xFF.
    for (const std::string& bytes : row.lines) {
      wxString line(bytes.data(), wxConvISO8859_1, bytes.size());
      // Lines without 0xFF are compared a second time unchanged; the random and mutated ones take
      // no part in this pass.
      line.Replace(wxString(wxUniChar(0xFF)), wxString(wxUniChar(0x141)));
      EXPECT_EQ(OwnReading(row.pattern, count, line),
                ReferenceReading(reference, count, line))
          << "line \"" << bytes << "\" with U+0141 for 0xFF";
    }
    // Lines of both outcomes, or the comparison proves little.
    EXPECT_GT(matches, lines.size() / 20);
    // The header row has 9 lines of its own, so 6009 in all, and 6009 / 20 rounds down to 300: at
    // least 301 lines must fail to match, and by the check above at least 301 must match.
    EXPECT_GT(lines.size() - matches, lines.size() / 20);
  }
  wxLog::SetActiveTarget(previous);
  // A search that the library gave up would read as no match, so the comparison counts only if no
  // message was logged.
  EXPECT_EQ(log.messages, 0u);
}

}  // namespace
