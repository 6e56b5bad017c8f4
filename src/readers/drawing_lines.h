// The body of an A or V section: every line up to the closing one is a
// drawing of the section's arc or coarse node, or text between double
// quotes that is passed over.
#ifndef NEK2TRAVIX_READERS_DRAWING_LINES_H_
#define NEK2TRAVIX_READERS_DRAWING_LINES_H_

#include <wx/string.h>
#include <wx/textfile.h>

#include "readers/line_text.h"
#include "readers/read_failure.h"
#include "readers/sentinel_lines.h"

// Reads the lines after the cursor up to the one that is "}" once trimmed,
// and hands each trimmed line to takeDrawing, which tells whether it was a
// drawing. False on the first line that was not and holds no double quote,
// with the reason in failureReason: a sentinel line there means that the
// section was not closed. The cursor then stands on that line.
template <typename TakeDrawing>
bool ReadDrawingLines(wxTextFile& inputText, TakeDrawing takeDrawing) {
  wxString line;
  for (;;) {
    line = inputText.GetNextLine();
    TrimWhiteSpace(line);
    if (line == L"}") return true;
    if (takeDrawing(line) || line.Contains(L"\"")) continue;
    if (IsSentinelLine(inputText, inputText.GetCurrentLine())) return FailUnclosed();
    return FailUnmatched("graphics");
  }
}

#endif  // NEK2TRAVIX_READERS_DRAWING_LINES_H_
