// The reader of C sections: one free-text comment of the net drawing with
// its placement.
#ifndef NEK2TRAVIX_READERS_COMMENT_SECTION_H_
#define NEK2TRAVIX_READERS_COMMENT_SECTION_H_

#include <wx/textfile.h>

#include "readers/line_pattern.h"

// The description line of a comment: net number and position.
extern const LinePattern commentPattern;

// On success the cursor stands on the closing "}" line; on failure on the
// line that failed the section, with the reason in failureReason.
bool ReadCommentSection(wxTextFile& inputText);

#endif  // NEK2TRAVIX_READERS_COMMENT_SECTION_H_
