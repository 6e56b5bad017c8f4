// The body of an A or V section: every line up to the closing one is a
// drawing of the section's arc or coarse node, or text between double
// quotes that is passed over.
#ifndef NEK2TRAVIX_READERS_DRAWING_LINES_H_
#define NEK2TRAVIX_READERS_DRAWING_LINES_H_

#include <wx/string.h>
#include <wx/textfile.h>

#include "readers/line_text.h"

// Reads the lines after the cursor up to the one that is "}" once trimmed,
// and hands each trimmed line to takeDrawing, which tells whether it was a
// drawing. False on the first line that was not and holds no double quote;
// the cursor then stands on that line.
template <typename TakeDrawing>
bool ReadDrawingLines(wxTextFile& inputText, TakeDrawing takeDrawing) {
  wxString line;
  for (;;) {
    line = inputText.GetNextLine();
    TrimWhiteSpace(line);
    if (line == L"}") return true;
    if (!takeDrawing(line) && !line.Contains(L"\"")) return false;
  }
}

#endif  // NEK2TRAVIX_READERS_DRAWING_LINES_H_
