/*
 * Takes each line as one character per input byte. DecodeUtf8Lines rewrites the lines in place, so
 * the mark and form tests must come before it.
 */
#include "readers/input_encoding.h"

#include "readers/sentinel_lines.h"
#include "readers/utf8_text.h"

const char* MarkedUnicodeText(const wxString& line) {
  // The four-byte test goes first because FF FE 00 00 also begins with the UTF-16 mark FF FE. The
  // explicit length keeps the NULs in the compared text.
  if (line.StartsWith(wxString(L"\xFF\xFE\0\0", 4)) ||
      line.StartsWith(wxString(L"\0\0\xFE\xFF", 4)))
    return "UTF-32";
  if (line.StartsWith(L"\xFF\xFE") || line.StartsWith(L"\xFE\xFF")) return "UTF-16";
  return "";
}

void DropUtf8Mark(wxTextFile& inputText) {
  if (FileLineCount(inputText) > 0 && inputText.GetLine(0).StartsWith(L"\xEF\xBB\xBF"))
    inputText[0].erase(0, 3);
}

bool DecodeUtf8Lines(wxTextFile& inputText, size_t& badLine) {
  // Lines before badLine stay decoded when a later one fails; on success badLine ends as the
  // file's line count.
  for (badLine = 0; badLine < FileLineCount(inputText); ++badLine) {
    if (!DecodeUtf8(inputText[badLine])) return false;
  }
  return true;
}

bool HoldsUtf8Text(const wxTextFile& inputText) {
  bool multiByte = false;
  for (size_t index = 0; index < FileLineCount(inputText); ++index) {
    const Utf8Form form = Utf8FormOf(inputText.GetLine(index));
    if (form == Utf8Form::kMalformed) return false;
    multiByte = multiByte || form == Utf8Form::kMultiByte;
  }
  return multiByte;
}
