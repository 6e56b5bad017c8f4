/*
 * Checks the wording of the reasons, both by calling FailOnControlCharacter directly and by
 * running the real section readers on lines that must fail. The reader tests share one path: the
 * fixture gets a fresh file, LoadLines fills lines_, ReadSectionAt picks the reader by the first
 * letter of the opening line, and failureReason is compared with the whole expected sentence.
 */
#include "readers/read_failure.h"

#include <string>
#include <vector>

#include "document/net_document.h"
#include "readers/arc_section.h"
#include "readers/coarse_section.h"
#include "readers/comment_section.h"
#include "readers/place_transition_sections.h"
#include "support/document_fixture.h"

namespace {

using namespace std::string_literals;

using ReadFailureTest = DocumentFixture;

// Tab, carriage return and line feed pass, as do 0xE9, 0x7F and 0xFF, so the scan must step over
// them. In the second case U+001F is named and not U+0001, because it stands first.
TEST_F(ReadFailureTest, ControlCharacterIsTheFirstThatXmlCannotCarry) {
  static const struct {
    std::string text;
    const char* reason;
  } kCases[] = {
      {"\x01", "control character U+0001 in a place comment"},
      {"tab\t cr\r lf\n then \x1f and \x01", "control character U+001F in a place comment"},
      {"nul \0 first, \x02 later"s, "control character U+0000 in a place comment"},
      {"caf\xe9 \x7f \xff \x0b", "control character U+000B in a place comment"},
  };
  // The section is set by hand since no reader runs here; "place" supplies the kind in the
  // expected reasons.
  NoteSectionOpened("place", 0);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reason);
    // ISO 8859-1 maps a byte to the code point of the same number, so "\xff" arrives as U+00FF.
    // Passing the size keeps the text after an embedded NUL, which the third case needs along with
    // its "s" literal.
    const wxString text(c.text.data(), wxConvISO8859_1, c.text.size());
    EXPECT_FALSE(FailOnControlCharacter(text, "comment"));
    EXPECT_EQ(failureReason, c.reason);
  }
}

// Reads the section that the line at index opening opens, as the walk
// hands it over.
bool ReadSectionAt(wxTextFile& lines, size_t opening) {
  // The readers start from the cursor, so it must stand on the opening line before one is called.
  lines.GoToLine(opening);
  const wxChar letter = lines.GetLine(opening)[0];
  if (letter == 'P') return ReadPlaceSection(lines, "1");
  if (letter == 'T') return ReadTransitionSection(lines, "1");
  if (letter == 'V') return ReadCoarseSection(lines, "1");
  if (letter == 'A') return ReadArcSection(lines);
  return ReadCommentSection(lines);
}

TEST_F(ReadFailureTest, ReaderWithoutADocumentSaysSo) {
  static const struct {
    const char* opening;
    const char* reason;
  } kCases[] = {
      {"P {1", "no document to read the place section into"},
      {"T {1", "no document to read the transition section into"},
      {"V {1", "no document to read the coarse section into"},
      {"A {", "no document to read the arc section into"},
      {"C {", "no document to read the comment section into"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.opening);
    StartFreshFile();
    // Ends the document after the fresh start and before the reader runs, so that the reader has
    // none to write into.
    EndNetDocument();
    LoadLines({c.opening});
    EXPECT_FALSE(ReadSectionAt(lines_, 0));
    EXPECT_EQ(failureReason, c.reason);
  }
}

// Every way a reader meets the end of the file, each section opened after
// other lines: the reason names the line that opened it, counted from 1.
TEST_F(ReadFailureTest, SectionCutShortNamesTheLineThatOpenedIt) {
  static const struct {
    std::vector<std::string> lines;
    size_t opening;
    const char* reason;
  } kCases[] = {
      {{"x", "P {1"}, 1, "place section opened in line 2 not closed before the end of the file"},
      {{"x", "x", "P {1", "x \"A\" 0 0 0 [a] 0", "comment"}, 2,
       "place section opened in line 3 not closed before the end of the file"},
      {{"P {1", "x \"A\" 0 0 0 [a] 0", "M 0 I 1 N 0 1 2 3 4 0 0", "}", "P {1",
        "x \"A\" 0 0 0 [a] 0", "M 0 I 1 N 0 1 2 3 4 0 0"},
       4, "place section opened in line 5 not closed before the end of the file"},
      {{"x", "T {1", "x \"T\" 0 0 [a] 0 0"}, 1,
       "transition section opened in line 2 not closed before the end of the file"},
      {{"x", "V {1"}, 1, "coarse section opened in line 2 not closed before the end of the file"},
      {{"x", "x", "V {1", "x \"V\" 0 P", "M 0 I 1 N 0 1 2 3 4"}, 2,
       "coarse section opened in line 3 not closed before the end of the file"},
      {{"x", "A {"}, 1, "arc section opened in line 2 not closed before the end of the file"},
      {{"x", "x", "x", "A {", "x 1 0 [a] 0 0"}, 3,
       "arc section opened in line 4 not closed before the end of the file"},
      {{"x", "A {", "x 1 0 [a] 0 0", "skip", "\"quoted\""}, 1,
       "arc section opened in line 2 not closed before the end of the file"},
      {{"x", "C {"}, 1, "comment section opened in line 2 not closed before the end of the file"},
      {{"x", "x", "C {", "x N 0 1 2", "text", " }"}, 2,
       "comment section opened in line 3 not closed before the end of the file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    StartFreshFile();
    LoadLines(c.lines);
    EXPECT_FALSE(ReadSectionAt(lines_, c.opening));
    EXPECT_EQ(failureReason, c.reason);
  }
}

}  // namespace
