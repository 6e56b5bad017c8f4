// Text as the XML engine takes it: the characters an XML 1.0 document can
// carry, and engine text (UTF-16) made straight from the program's text.
#ifndef NEK2TRAVIX_DOCUMENT_XML_TEXT_H_
#define NEK2TRAVIX_DOCUMENT_XML_TEXT_H_

#include <cstddef>
#include <string>

#include <wx/string.h>
#include <xercesc/util/XercesDefs.hpp>

// True for the characters an XML 1.0 document can carry, apart from
// surrogates, which no decoded text holds.
bool IsXmlCharacter(wxUint32 code);

// True for the characters an iso-8859-1 XML document can carry as they
// are: those XML can carry, up to U+00FF.
bool IsDocumentCharacter(wxUint32 code);

// True when text holds a character that IsDocumentCharacter refuses: one
// below U+0020 other than tab, line feed and carriage return, or one above
// U+00FF.
bool HoldsNonXmlCharacter(const wxChar* text, size_t length);
bool HoldsNonXmlCharacter(const wxString& text);

// Writes the decimal digits of value so that they end just before end, and
// returns where they begin; end needs 20 characters of room before it.
template <typename Char>
Char* WriteDecimalBefore(Char* end, long long value) {
  Char* first = end;
  unsigned long long magnitude = value < 0 ? 0ULL - value : value;
  do {
    *--first = static_cast<Char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--first = static_cast<Char>('-');
  return first;
}

// Engine text made from the program's text, whose characters are the
// Latin-1 bytes as read. Short texts stay on the stack.
class XmlText {
 public:
  explicit XmlText(const wxString& text);
  XmlText(const wxChar* text, size_t length);
  explicit XmlText(long long value);
  XmlText(const XmlText&) = delete;
  XmlText& operator=(const XmlText&) = delete;

  operator const XMLCh*() const { return data_; }

 private:
  static constexpr size_t kInlineSize = 256;
  XMLCh inline_[kInlineSize];
  std::u16string heap_;
  const XMLCh* data_;
};

#endif  // NEK2TRAVIX_DOCUMENT_XML_TEXT_H_
