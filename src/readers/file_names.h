// File names as the bytes the system gave: each byte is held as the
// character of the same code, so that every name opens and round-trips
// under any locale. Also the names' base names and their letters.
#ifndef NEK2TRAVIX_READERS_FILE_NAMES_H_
#define NEK2TRAVIX_READERS_FILE_NAMES_H_

#include <string>

#include <wx/string.h>

// Makes the library convert every file name byte for byte.
void UseByteFileNames();

wxString NameFromBytes(const char* bytes);
// The same for bytes that may hold a NUL byte, which the name keeps.
wxString NameFromBytes(const std::string& bytes);
std::string NameBytes(const wxString& name);

// The text after the last '/' or '\', or the whole name.
wxString BaseName(const wxString& name);

// The letters a name spells: its bytes decoded as UTF-8 where they are
// UTF-8, else taken as Latin-1; characters XML cannot carry become U+FFFD.
wxString NameLetters(const wxString& name);

#endif  // NEK2TRAVIX_READERS_FILE_NAMES_H_
