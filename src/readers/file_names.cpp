/*
 * Holds a file name as one character per byte, code for code, and turns it back into bytes or into
 * readable letters. NameLetters goes back to the bytes with NameBytes before it tries them as
 * UTF-8.
 */
#include "readers/file_names.h"

#include <wx/strconv.h>

#include "document/xml_text.h"

void UseByteFileNames() { wxConvFileName = &wxConvISO8859_1; }

wxString NameFromBytes(const char* bytes) {
  return wxString(bytes, wxConvISO8859_1);
}

wxString NameFromBytes(const std::string& bytes) {
  return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

std::string NameBytes(const wxString& name) {
  std::string bytes;
  bytes.reserve(name.length());
  // The cast is exact for codes up to 0xFF, which is all that NameFromBytes yields.
  for (const wxUniChar c : name) bytes.push_back(static_cast<char>(c.GetValue()));
  return bytes;
}

wxString BaseName(const wxString& name) {
  const size_t separator = name.find_last_of("/\\");
  return separator == wxString::npos ? name : name.substr(separator + 1);
}

namespace {

// The library's decoder also accepts encoded surrogates, which no UTF-8
// text holds.
bool DecodeUtf8(const std::string& bytes, wxString& letters) {
  letters = wxString::FromUTF8(bytes.data(), bytes.size());
  // The library reports a failed decoding as an empty text, which is right only for an empty name.
  if (letters.empty() != bytes.empty()) return false;
  for (const wxUniChar c : letters) {
    if (c.GetValue() >= 0xD800 && c.GetValue() <= 0xDFFF) return false;
  }
  return true;
}

}  // namespace

wxString NameLetters(const wxString& name) {
  wxString letters;
  // The name itself already is the Latin-1 reading, so byte 0xE9 alone stays U+00E9.
  if (!DecodeUtf8(NameBytes(name), letters)) letters = name;
  for (wxString::iterator c = letters.begin(); c != letters.end(); ++c) {
    if (!IsXmlCharacter((*c).GetValue())) *c = wxUniChar(0xFFFD);
  }
  return letters;
}
