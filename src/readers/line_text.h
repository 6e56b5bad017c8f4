// What every section reader needs of the lines of inputText: the sentinel
// lines after the file's own lines, trimming, stretches of a line, and the
// test for characters an XML document cannot carry.
#ifndef NEK2TRAVIX_READERS_LINE_TEXT_H_
#define NEK2TRAVIX_READERS_LINE_TEXT_H_

#include <cstddef>

#include <wx/string.h>
#include <wx/textfile.h>

#include "document/xml_engine.h"

// Appended to every opened file, so that a reader stepping past the file's
// last line finds these instead of the end of the lines.
extern const wxString sentinelLine;
constexpr size_t sentinelLineCount = 4;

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

// True when the line at index is one of the appended sentinel lines.
bool IsSentinelLine(const wxTextFile& inputText, size_t index);

// Removes blanks, tabs and line, vertical tab, form feed and carriage
// return characters from both ends of line.
void TrimWhiteSpace(wxString& line);

// True when line holds "M ", one of the characters of modes, and " I ", one
// after the other: every graphics pattern needs them, so a line without
// them is passed over without running its pattern.
bool HoldsGraphicsStart(const wxString& line, const wchar_t* modes);

// True for the characters an XML 1.0 document can carry, apart from
// surrogates, which no decoded text holds.
bool IsXmlCharacter(wxUint32 code);

// True when text holds a character below U+0020 other than tab, line feed
// and carriage return: no XML 1.0 document can carry it.
bool HoldsNonXmlCharacter(const wxString& text);
bool HoldsNonXmlCharacter(const TextSpan& text);

#endif  // NEK2TRAVIX_READERS_LINE_TEXT_H_
