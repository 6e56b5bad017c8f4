#include "readers/line_pattern.h"

#include <string>
#include <vector>

namespace {

RE2::Options LatinOptions() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_dot_nl(true);
  // The engine would report on standard error; a pattern that does not
  // compile simply matches nothing.
  options.set_log_errors(false);
  return options;
}

// The line's characters as the Latin-1 bytes they were read from, one byte
// each, so that byte offsets are character offsets. A character beyond
// Latin-1, which no line read from a file holds, becomes 0xFF: every
// pattern is ASCII, so both match '.' and nothing else.
std::string LineBytes(const wxString& line) {
  const wxChar* text = line.wc_str();
  std::string bytes(line.length(), '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    const wxUint32 code = static_cast<wxUint32>(text[i]);
    bytes[i] = static_cast<char>(code <= 0xFF ? code : 0xFF);
  }
  return bytes;
}

}  // namespace

LinePattern::LinePattern(const char* expression)
    : compiled(expression, LatinOptions()) {}

bool MatchGroups(const LinePattern& pattern, const wxString& line,
                 TextSpan* groups, size_t count) {
  const re2::RE2& compiled = pattern.compiled;
  if (!compiled.ok()) return false;
  if (count > static_cast<size_t>(compiled.NumberOfCapturingGroups()))
    return false;
  const std::string bytes = LineBytes(line);
  std::vector<re2::StringPiece> found(count + 1);
  if (!compiled.Match(bytes, 0, bytes.size(), RE2::UNANCHORED, found.data(),
                      static_cast<int>(count + 1)))
    return false;
  const wxChar* text = line.wc_str();
  for (size_t i = 0; i < count; ++i) {
    const re2::StringPiece& group = found[i + 1];
    if (group.data() == nullptr) return false;
    groups[i] = TextSpan{text + (group.data() - bytes.data()), group.size()};
  }
  return true;
}

bool MatchDescription(const LinePattern& pattern, const wxString& line,
                      TextSpan* groups, size_t count) {
  return MatchGroups(pattern, line, groups, count) &&
         !HoldsNonXmlCharacter(groups[0]);
}
