// Why the file being converted failed, in the words of the format: the
// reason that the step which failed it gave, and the section it was
// reading, whose opening line a section cut short by the file's end names.
#ifndef NEK2TRAVIX_READERS_READ_FAILURE_H_
#define NEK2TRAVIX_READERS_READ_FAILURE_H_

#include <cstddef>
#include <string>

#include <wx/string.h>

#include "readers/line_text.h"

// The reason of the last failure; empty until a step fails.
extern std::string failureReason;

// The reasons from here on are of a section of this kind ("place",
// "transition", "coarse", "arc" or "comment"), opened on the line at index
// openingLine.
void NoteSectionOpened(const char* kind, size_t openingLine);

// Each of these sets failureReason and returns false, for the failing step
// to return. "no document to read the KIND section into":
bool FailWithoutDocument();
// "KIND LINE line does not match", LINE being "description" or "graphics":
bool FailUnmatched(const char* line);
// "KIND section opened in line N not closed before the end of the file",
// N counted from 1:
bool FailUnclosed();
// "control character U+XXXX in a KIND PART", or for a character above
// U+00FF "character U+XXXX in a KIND PART cannot be written in the
// document", naming the first character of text that the document cannot
// carry:
bool FailOnControlCharacter(const TextSpan& text, const char* part);
bool FailOnControlCharacter(const wxString& text, const char* part);

// Empties failureReason and forgets the section, for the next file.
void ClearReadFailure();

#endif  // NEK2TRAVIX_READERS_READ_FAILURE_H_
