// The line tests of the readers: patterns compiled once at start-up, each
// searched anywhere in a line in time linear in the line's length.
#ifndef NEK2TRAVIX_READERS_LINE_PATTERN_H_
#define NEK2TRAVIX_READERS_LINE_PATTERN_H_

#include <cstddef>
#include <string>

#include <re2/re2.h>
#include <wx/string.h>

#include "readers/line_text.h"

// A pattern over the Latin-1 characters of a line: '.' stands for any of
// them, line ends and NUL included, letters match their own case only, a
// '{' that opens no repetition stands for itself, and groups are taken
// leftmost-first and greedy.
struct LinePattern {
  explicit LinePattern(const char* expression);

  const re2::RE2 compiled;
  // Where a match can begin. A pattern that begins with ".+" matches from
  // the line's start whenever it matches at all, since its ".+" takes in any
  // text before a later match too; every match of another pattern begins
  // with literalStart, which may be empty.
  const bool fromLineStart;
  const std::string literalStart;
};

// Searches pattern anywhere in line; on a match fills groups[0] to
// groups[count - 1] with groups 1 to count of the pattern. False as well
// when the pattern did not compile or has fewer than count groups.
bool MatchGroups(const LinePattern& pattern, const wxString& line,
                 TextSpan* groups, size_t count);

#endif  // NEK2TRAVIX_READERS_LINE_PATTERN_H_
