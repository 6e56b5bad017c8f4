// The XML engine as the converter uses it: its start, the serializer, the
// conversion of the program's text to engine text, and the writing of the
// finished document into its output file.
#ifndef NEK2TRAVIX_DOCUMENT_XML_ENGINE_H_
#define NEK2TRAVIX_DOCUMENT_XML_ENGINE_H_

#include <string>

#include <wx/string.h>
#include <xercesc/dom/DOM.hpp>

extern xercesc::DOMImplementation* domImplementation;
extern xercesc::DOMLSSerializer* domWriter;
extern std::string errorText;

// Starts the engine once per program and looks up the "Core" implementation.
// On failure the reason is in errorText, one line, and domImplementation
// stays empty. A failure the engine cannot recover from later ends the
// program with status 1 and a line on standard error.
bool InitXmlEngine();

// Makes a fresh serializer for the next document; false without an engine.
bool CreateWriter();

// Serialises netDocument as ISO-8859-1 into the file named by the bytes of
// outputPath, replacing an earlier file only once the new one is complete.
// False when the file could not be written, with the reason in failure;
// an earlier file is then left as it was. Running out of memory is passed
// on as the exception, with nothing left on disk.
bool WriteDocument(const std::string& outputPath, std::string& failure);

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

// Engine text (UTF-16) made straight from the program's text, whose
// characters are the Latin-1 bytes as read. Short texts stay on the stack.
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

#endif  // NEK2TRAVIX_DOCUMENT_XML_ENGINE_H_
