#include "readers/line_text.h"

#include <cwchar>

bool TextSpan::operator==(const wchar_t* text) const {
  return std::wcslen(text) == size && std::wmemcmp(data, text, size) == 0;
}

void TrimWhiteSpace(wxString& line) {
  line.Trim(true);
  line.Trim(false);
}

bool MatchGroups(const wxRegEx& pattern, const wxString& line,
                 TextSpan* groups, size_t count) {
  if (!pattern.Matches(line)) return false;
  const wxChar* text = line.wc_str();
  for (size_t i = 0; i < count; ++i) {
    size_t start = 0;
    size_t length = 0;
    if (!pattern.GetMatch(&start, &length, i + 1)) return false;
    groups[i] = TextSpan{text + start, length};
  }
  return true;
}

bool HoldsGraphicsStart(const wxString& line, const wchar_t* modes) {
  const wxChar* text = line.wc_str();
  for (size_t i = 0; i + 5 < line.length(); ++i) {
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

bool MatchDescription(const wxRegEx& pattern, const wxString& line,
                      TextSpan* groups, size_t count) {
  return MatchGroups(pattern, line, groups, count) &&
         !HoldsNonXmlCharacter(groups[0]);
}
