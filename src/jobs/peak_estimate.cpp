#include "jobs/peak_estimate.h"

namespace {

constexpr uint64_t kMebibyte = uint64_t{1} << 20;

// Peak resident bytes per input byte, with and without a picture, measured
// with Release builds over the nets of bench/memory_shapes.py
// (bench/README.md, "Memory per input byte"): at most 249.4 and 264.4 for
// nets of comments without text, whose peak grows the most with their
// size, above the 18.9 MiB of an empty net. Each is a tenth above its
// figure at least, and the base 5 MiB above the empty net.
constexpr uint64_t kPeakBytesPerInputByte = 285;
constexpr uint64_t kPictureBytesPerInputByte = 300;
constexpr uint64_t kPeakBaseBytes = 24 * kMebibyte;

// What each line of a kind adds to the peak: for the line, for each of
// its bytes and for each of its words. A section takes most of its memory
// through its opening line (the element of its node or comment) and its
// drawing lines; an arc's drawing through its bend points, two words each.
struct KindCost {
  uint64_t perLine;
  uint64_t perByte;
  uint64_t perWord;
};

constexpr size_t kKinds = static_cast<size_t>(LineKind::kKinds);

// Fitted to the same nets: each line's bytes take 13 bytes as they are
// read and held, on top of its kind's cost; the base is the empty net
// with a mebibyte to spare.
constexpr uint64_t kLinesBaseBytes = 20 * kMebibyte;
constexpr uint64_t kReadBytesPerByte = 13;
constexpr KindCost kDocumentCosts[kKinds] = {
    {0, 0, 0},    {5900, 0, 0}, {0, 0, 0}, {5450, 0, 0}, {300, 0, 0},    {0, 0, 0},
    {5450, 0, 0}, {0, 0, 0},    {0, 0, 0}, {0, 0, 445},  {4350, 0, 0}, {0, 0, 0},
};
// The picture's drawings add to each drawing and comment.
constexpr KindCost kPictureCosts[kKinds] = {
    {0, 0, 0},    {5900, 0, 0}, {0, 0, 0},   {5800, 0, 0}, {300, 0, 0},    {0, 0, 0},
    {5800, 0, 0}, {150, 0, 0},  {0, 0, 0},   {0, 0, 455},  {4650, 0, 0}, {0, 3, 0},
};

// The kinds of a section's opening line, of its other lines and of its
// drawing lines, by its letter; a comment has no drawing lines.
struct SectionKinds {
  wxChar letter;
  LineKind opening;
  LineKind line;
  LineKind drawing;
};

constexpr SectionKinds kSections[] = {
    {'P', LineKind::kNodeOpening, LineKind::kNodeLine, LineKind::kNodeDrawing},
    {'T', LineKind::kNodeOpening, LineKind::kNodeLine, LineKind::kNodeDrawing},
    {'V', LineKind::kCoarseOpening, LineKind::kCoarseLine, LineKind::kCoarseDrawing},
    {'A', LineKind::kArcOpening, LineKind::kArcLine, LineKind::kArcDrawing},
    {'C', LineKind::kCommentOpening, LineKind::kCommentLine, LineKind::kCommentLine},
};

// The section that line opens, as "X {..." does; nullptr when it opens none.
const SectionKinds* SectionOpenedBy(const wxString& line) {
  if (line.length() < 3 || line[1] != ' ' || line[2] != '{') return nullptr;
  for (const SectionKinds& section : kSections)
    if (line[0] == section.letter) return &section;
  return nullptr;
}

uint64_t WordsOf(const wxString& line) {
  uint64_t words = 0;
  bool inWord = false;
  for (const wxUniChar character : line) {
    const bool blank = character == ' ' || character == '\t';
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

}  // namespace

uint64_t EstimatedPeakMemory(uint64_t inputBytes, bool picture) {
  const uint64_t perByte = picture ? kPictureBytesPerInputByte : kPeakBytesPerInputByte;
  if (inputBytes > (UINT64_MAX - kPeakBaseBytes) / perByte) return UINT64_MAX;
  return inputBytes * perByte + kPeakBaseBytes;
}

LineCounts CountLineKinds(const wxTextFile& text, size_t lineCount) {
  LineCounts counts;
  const SectionKinds* section = nullptr;
  for (size_t i = 0; i < lineCount; ++i) {
    const wxString& line = text.GetLine(i);
    LineKind kind = LineKind::kOutside;
    if (const SectionKinds* opened = SectionOpenedBy(line)) {
      section = opened;
      kind = section->opening;
    } else if (section != nullptr) {
      kind = line.StartsWith("M ") ? section->drawing : section->line;
    }
    if (line.StartsWith("}")) section = nullptr;
    const size_t index = static_cast<size_t>(kind);
    ++counts.lines[index];
    counts.bytes[index] += line.length() + 1;
    counts.words[index] += WordsOf(line);
  }
  return counts;
}

uint64_t EstimatedPeakOfLines(const LineCounts& counts, bool picture) {
  const KindCost* costs = picture ? kPictureCosts : kDocumentCosts;
  uint64_t peak = kLinesBaseBytes;
  for (size_t kind = 0; kind < kKinds; ++kind) {
    const KindCost& cost = costs[kind];
    peak += counts.lines[kind] * cost.perLine +
            counts.bytes[kind] * (kReadBytesPerByte + cost.perByte) +
            counts.words[kind] * cost.perWord;
  }
  return peak;
}
