// The reader of V sections: one coarse place or coarse transition with its
// name and a node graphic plus a name label graphic for every drawing.
#ifndef NEK2TRAVIX_READERS_COARSE_SECTION_H_
#define NEK2TRAVIX_READERS_COARSE_SECTION_H_

#include <wx/string.h>
#include <wx/textfile.h>

#include "readers/line_pattern.h"

// The description line of a coarse node: name, coarse number and kind; and
// its graphics lines: graphic number, net number, position, label offsets.
extern const LinePattern coarsePattern;
extern const LinePattern coarseGraphicsPattern;

// argument is the text after the opening brace, without leading white
// space. On success the cursor stands on the closing "}" line; on failure
// on the line that failed the section, with the reason in failureReason.
bool ReadCoarseSection(wxTextFile& inputText, const wxString& argument);

#endif  // NEK2TRAVIX_READERS_COARSE_SECTION_H_
