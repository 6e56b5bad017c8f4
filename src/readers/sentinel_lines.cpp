/*
 * Tells a file's own lines from the appended ones by index alone; with fewer than
 * sentinelLineCount lines the subtractions would wrap round.
 */
#include "readers/sentinel_lines.h"

const wxString sentinelLine = "#leer ";

bool IsSentinelLine(const wxTextFile& inputText, size_t index) {
  return index + sentinelLineCount >= inputText.GetLineCount();
}

size_t WalkEndLine(const wxTextFile& inputText) {
  // With ten lines in all, six are the file's own and the walk stops at index 8.
  return inputText.GetLineCount() - sentinelLineCount + sentinelLinesRead;
}

size_t FileLineCount(const wxTextFile& inputText) {
  return inputText.GetLineCount() - sentinelLineCount;
}
