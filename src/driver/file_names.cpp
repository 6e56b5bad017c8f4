/*
 * Carries file names through wxString unchanged by giving each byte the character of the same
 * code, 0xE9 becoming U+00E9. NameBytes reverses this, and NameLetters decodes the bytes for
 * display.
 */
#include "driver/file_names.h"

#include <wx/strconv.h>

void UseByteFileNames() { wxConvFileName = &wxConvISO8859_1; }

wxString NameFromBytes(const char* bytes) {
  return wxString(bytes, wxConvISO8859_1);
}

std::string NameBytes(const wxString& name) {
  std::string bytes;
  bytes.reserve(name.length());
  for (const wxUniChar c : name) bytes.push_back(static_cast<char>(c.GetValue()));
  return bytes;
}

wxString BaseName(const wxString& name) {
  const size_t separator = name.find_last_of("/\\");
  return separator == wxString::npos ? name : name.substr(separator + 1);
}

wxString NameLetters(const wxString& name) {
  const std::string bytes = NameBytes(name);
  wxString letters = wxString::FromUTF8(bytes.data(), bytes.size());
  // FromUTF8 gives an empty string for bytes that are not UTF-8; such a name is shown one
  // character a byte.
  if (letters.empty()) letters = name;
  for (wxString::iterator c = letters.begin(); c != letters.end(); ++c) {
    const wxUint32 code = (*c).GetValue();
    if (code < 0x20 && code != '\t' && code != '\n' && code != '\r')
      *c = wxUniChar(0xFFFD);
  }
  return letters;
}
