/*
 * Tests characters against what the output document can hold and converts wide text or integers to
 * null-terminated UTF-16.
 */
#include "document/xml_text.h"

bool IsXmlCharacter(wxUint32 code) {
  if (code < 0x20) return code == '\t' || code == '\n' || code == '\r';
  return code != 0xFFFE && code != 0xFFFF;
}

bool IsDocumentCharacter(wxUint32 code) {
  return code <= 0xFF && IsXmlCharacter(code);
}

bool HoldsNonXmlCharacter(const wxChar* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (!IsDocumentCharacter(static_cast<wxUint32>(text[i]))) return true;
  }
  return false;
}

bool HoldsNonXmlCharacter(const wxString& text) {
  return HoldsNonXmlCharacter(text.wc_str(), text.length());
}

XmlText::XmlText(const wxString& text) : XmlText(text.wc_str(), text.length()) {}

XmlText::XmlText(const wxChar* text, size_t length) {
  XMLCh* out = inline_;
  // A character may need two units, plus the terminator: 127 characters need at most 255 and stay
  // inline, 128 could need 257 and go to the heap.
  if (2 * length + 1 > kInlineSize) {
    heap_.resize(2 * length + 1);
    out = heap_.data();
  }
  data_ = out;
  for (size_t i = 0; i < length; ++i) {
    // Codes from 0x10000 up become a surrogate pair: 0x1F600 leaves 0xF600, giving 0xD83D and
    // 0xDE00.
    const wxUint32 code = static_cast<wxUint32>(text[i]);
    if (code < 0x10000) {
      *out++ = static_cast<XMLCh>(code);
    } else {
      *out++ = static_cast<XMLCh>(0xD800 + ((code - 0x10000) >> 10));
      *out++ = static_cast<XMLCh>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  *out = 0;
}

XmlText::XmlText(long long value) {
  // Digits are written backwards from here, so data_ points inside inline_, not at its start.
  XMLCh* const end = inline_ + 24;
  *end = 0;
  data_ = WriteDecimalBefore(end, value);
}
