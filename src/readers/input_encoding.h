// How the lines of an opened input, read a byte a character, are taken as
// text: the byte-order marks that show a text of UTF-16 or UTF-32, the
// UTF-8 mark, the lines decoded from UTF-8, and the test for UTF-8 text
// read as Latin-1. The sentinel lines after the file's own are left alone.
#ifndef NEK2TRAVIX_READERS_INPUT_ENCODING_H_
#define NEK2TRAVIX_READERS_INPUT_ENCODING_H_

#include <cstddef>

#include <wx/string.h>
#include <wx/textfile.h>

// The name of the text that the byte-order mark at the start of line
// begins, "UTF-16" or "UTF-32"; empty when it begins none.
const char* MarkedUnicodeText(const wxString& line);

// Drops the UTF-8 byte-order mark from the start of the file's first line,
// when the file has one.
void DropUtf8Mark(wxTextFile& inputText);

// Decodes the file's lines from UTF-8; false, with the index of the first
// line that is not well-formed in badLine, when one is not.
bool DecodeUtf8Lines(wxTextFile& inputText, size_t& badLine);

// True when the bytes of the file's lines are well-formed UTF-8 with at
// least one sequence of more than one byte.
bool HoldsUtf8Text(const wxTextFile& inputText);

#endif  // NEK2TRAVIX_READERS_INPUT_ENCODING_H_
