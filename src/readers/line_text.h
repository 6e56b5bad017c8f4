// What every section reader needs of the lines of inputText: trimming,
// stretches of a line, and the test of a span for characters an XML
// document cannot carry.
#ifndef NEK2TRAVIX_READERS_LINE_TEXT_H_
#define NEK2TRAVIX_READERS_LINE_TEXT_H_

#include <cstddef>

#include <wx/string.h>

#include "document/xml_text.h"

// Spans point straight into the characters a wxString holds, which only a
// library built with wide-character strings keeps as one array.
static_assert(wxUSE_UNICODE_WCHAR, "TextSpan needs wide-character wxString storage");

// A stretch of a line that outlives neither the line nor its changes.
struct TextSpan {
  const wxChar* data = nullptr;
  size_t size = 0;

  bool operator==(const wchar_t* text) const;
  wxString ToString() const { return wxString(data, size); }
  XmlText ToXml() const { return XmlText(data, size); }
};

// Removes blanks, tabs and line, vertical tab, form feed and carriage
// return characters from both ends of line.
void TrimWhiteSpace(wxString& line);

// True when line holds "M ", one of the characters of modes, and " I ", one
// after the other: every graphics pattern needs them, so a line without
// them is passed over without running its pattern.
bool HoldsGraphicsStart(const wxString& line, const wchar_t* modes);

// HoldsNonXmlCharacter for the characters of a span.
bool HoldsNonXmlCharacter(const TextSpan& text);

#endif  // NEK2TRAVIX_READERS_LINE_TEXT_H_
