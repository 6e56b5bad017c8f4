// The peak resident memory that the conversion of a file is expected to
// take: from the file's size, before it is read, and from the lines read,
// counted by kind, before its document is built.
#ifndef NEK2TRAVIX_JOBS_PEAK_ESTIMATE_H_
#define NEK2TRAVIX_JOBS_PEAK_ESTIMATE_H_

#include <cstddef>
#include <cstdint>

#include <wx/textfile.h>

// The peak that converting an input file of inputBytes may take, with a
// picture beside the document when picture is set: no less than the peak
// of any net of that size measured, at least a tenth above it.
uint64_t EstimatedPeakMemory(uint64_t inputBytes, bool picture);

// What a line is, by the section it stands in: the line that opens the
// section, a drawing line ("M ..."), or another line of it; kOutside for a
// line outside every section.
enum class LineKind {
  kOutside,
  kNodeOpening,
  kNodeLine,
  kNodeDrawing,
  kCoarseOpening,
  kCoarseLine,
  kCoarseDrawing,
  kArcOpening,
  kArcLine,
  kArcDrawing,
  kCommentOpening,
  kCommentLine,
  kKinds
};

// For each kind, its lines, their bytes with their line ends, and their
// words (runs of characters other than blanks and tabs).
struct LineCounts {
  uint64_t lines[static_cast<size_t>(LineKind::kKinds)] = {};
  uint64_t bytes[static_cast<size_t>(LineKind::kKinds)] = {};
  uint64_t words[static_cast<size_t>(LineKind::kKinds)] = {};
};

// The first lineCount lines of text, counted by kind.
LineCounts CountLineKinds(const wxTextFile& text, size_t lineCount);

// The peak that converting a file of these lines may take: no less than
// the peak of any net measured, and at most half again as much.
uint64_t EstimatedPeakOfLines(const LineCounts& counts, bool picture);

#endif  // NEK2TRAVIX_JOBS_PEAK_ESTIMATE_H_
