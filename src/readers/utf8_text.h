// UTF-8 held as bytes: which well-formed sequences the bytes make (none in
// an overlong form, none for a surrogate, none beyond U+10FFFF), the text
// they decode to, and the bytes made well-formed for a reader that takes
// UTF-8 alone. The library's UTF-8 conversion takes overlong forms of three
// and four bytes, surrogates and codes beyond U+10FFFF, so none of this
// goes through it.
#ifndef NEK2TRAVIX_READERS_UTF8_TEXT_H_
#define NEK2TRAVIX_READERS_UTF8_TEXT_H_

#include <string>

#include <wx/string.h>

// What bytes are as UTF-8: ASCII alone, well-formed with at least one
// sequence of more than one byte, or not well-formed.
enum class Utf8Form { kAscii, kMultiByte, kMalformed };

// The form of bytes, a text whose characters are the bytes read.
Utf8Form Utf8FormOf(const wxString& bytes);

// Replaces bytes, a text whose characters are the bytes read, by the
// characters their UTF-8 encodes; false, with bytes left as they were, when
// they are not well-formed.
bool DecodeUtf8(wxString& bytes);

// Sets text to bytes with each byte that begins no well-formed sequence
// replaced by U+FFFD in UTF-8; false when there was such a byte.
bool MendUtf8(const std::string& bytes, std::string& text);

#endif  // NEK2TRAVIX_READERS_UTF8_TEXT_H_
