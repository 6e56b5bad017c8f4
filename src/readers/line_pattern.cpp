#include "readers/line_pattern.h"

#include <cstring>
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
// each, so that byte offsets are character offsets; short lines stay on the
// stack. A character beyond Latin-1, which no line read from a file holds,
// becomes 0xFF: every pattern is ASCII, so both match '.' and nothing else.
class LineBytes {
 public:
  explicit LineBytes(const wxString& line) : size_(line.length()) {
    data_ = inline_;
    if (size_ > kInlineSize) {
      heap_.resize(size_);
      data_ = heap_.data();
    }
    const wxChar* text = line.wc_str();
    for (size_t i = 0; i < size_; ++i) {
      const wxUint32 code = static_cast<wxUint32>(text[i]);
      data_[i] = static_cast<char>(code <= 0xFF ? code : 0xFF);
    }
  }
  LineBytes(const LineBytes&) = delete;
  LineBytes& operator=(const LineBytes&) = delete;

  re2::StringPiece Text() const { return re2::StringPiece(data_, size_); }

 private:
  static constexpr size_t kInlineSize = 512;
  char inline_[kInlineSize];
  std::string heap_;
  char* data_;
  size_t size_;
};

// The longest text that every match of compiled begins with, as the engine
// bounds the texts a match can start with.
std::string LiteralStart(const re2::RE2& compiled) {
  std::string least;
  std::string greatest;
  if (!compiled.PossibleMatchRange(&least, &greatest, 16)) return {};
  size_t common = 0;
  while (common < least.size() && common < greatest.size() &&
         least[common] == greatest[common])
    ++common;
  return least.substr(0, common);
}

// The leftmost-first match of pattern in text. Where the first possible
// start of a match is known, a match that begins there is the leftmost one
// and is searched for anchored there, which spares the engine its passes
// that find where an unanchored match begins and ends.
bool Search(const LinePattern& pattern, const re2::StringPiece& text,
            re2::StringPiece* found, int count) {
  const re2::RE2& compiled = pattern.compiled;
  size_t start = 0;
  if (!pattern.fromLineStart) {
    if (pattern.literalStart.empty())
      return compiled.Match(text, 0, text.size(), RE2::UNANCHORED, found,
                            count);
    start = text.find(pattern.literalStart);
    if (start == re2::StringPiece::npos) return false;
  }
  if (compiled.Match(text, start, text.size(), RE2::ANCHOR_START, found,
                     count))
    return true;
  return !pattern.fromLineStart &&
         compiled.Match(text, start + 1, text.size(), RE2::UNANCHORED, found,
                        count);
}

// Room for the whole match and the groups of every pattern of the readers
// without a heap block.
constexpr size_t kInlineGroups = 16;

}  // namespace

LinePattern::LinePattern(const char* expression)
    : compiled(expression, LatinOptions()),
      fromLineStart(std::strncmp(expression, ".+", 2) == 0),
      literalStart(LiteralStart(compiled)) {}

bool MatchGroups(const LinePattern& pattern, const wxString& line,
                 TextSpan* groups, size_t count) {
  const re2::RE2& compiled = pattern.compiled;
  if (!compiled.ok()) return false;
  if (count > static_cast<size_t>(compiled.NumberOfCapturingGroups()))
    return false;
  const LineBytes bytes(line);
  const re2::StringPiece text = bytes.Text();
  re2::StringPiece inlineFound[kInlineGroups];
  std::vector<re2::StringPiece> heapFound(
      count + 1 > kInlineGroups ? count + 1 : 0);
  re2::StringPiece* found = heapFound.empty() ? inlineFound : heapFound.data();
  if (!Search(pattern, text, found, static_cast<int>(count + 1))) return false;
  const wxChar* characters = line.wc_str();
  for (size_t i = 0; i < count; ++i) {
    const re2::StringPiece& group = found[i + 1];
    if (group.data() == nullptr) return false;
    groups[i] = TextSpan{characters + (group.data() - text.data()),
                         group.size()};
  }
  return true;
}
