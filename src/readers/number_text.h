// The number texts of the input as every reader converts them: whole
// decimal texts to integers, and numbers given back as decimal texts.
#ifndef NEK2TRAVIX_READERS_NUMBER_TEXT_H_
#define NEK2TRAVIX_READERS_NUMBER_TEXT_H_

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

#include "readers/line_text.h"

// The decimal integer the whole text spells (strtol's leading white space
// and sign allowed), limited to the 32-bit range; -1 for any other text.
int32_t TextToInt(const wxString& text);
int32_t TextToInt(const wxChar* text, size_t length);

// Replaces a text that TextToInt converts by the decimal form of its value
// plus one; leaves any other text as it is.
wxString& IncrementNumberText(wxString& text);

// A drawing's net number as the document writes it: the number read, plus
// one as IncrementNumberText gives it.
wxString NetNumberText(const TextSpan& number);

// The decimal form of value, as "%lld" writes it.
wxString DecimalText(long long value);

#endif  // NEK2TRAVIX_READERS_NUMBER_TEXT_H_
