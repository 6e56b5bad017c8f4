/*
 * Compares, trims and scans the text of single lines for the readers with plain character tests
 * instead of patterns.
 */
#include "readers/line_text.h"

#include <cwchar>

bool TextSpan::operator==(const wchar_t* text) const {
  // The lengths are compared first, so wmemcmp stays inside both texts.
  return std::wcslen(text) == size && std::wmemcmp(data, text, size) == 0;
}

void TrimWhiteSpace(wxString& line) {
  line.Trim(true);
  line.Trim(false);
}

bool HoldsGraphicsStart(const wxString& line, const wchar_t* modes) {
  const wxChar* text = line.wc_str();
  for (size_t i = 0; i + 5 < line.length(); ++i) {
    // The mode is tested against 0 because wcschr would find the terminator of modes and take a
    // NUL in the line for a listed mode.
    if (text[i] == 'M' && text[i + 1] == ' ' && text[i + 3] == ' ' &&
        text[i + 4] == 'I' && text[i + 5] == ' ' && text[i + 2] != 0 &&
        std::wcschr(modes, text[i + 2]) != nullptr)
      return true;
  }
  return false;
}

bool HoldsNonXmlCharacter(const TextSpan& text) {
  return HoldsNonXmlCharacter(text.data, text.size);
}
