// Markup for the pictures and the report page as the XML engine's
// formatter writes it: UTF-8, with the characters of every text and
// attribute value escaped by the formatter, and numbers written the same
// in every locale.
#ifndef NEK2TRAVIX_MARKUP_MARKUP_WRITER_H_
#define NEK2TRAVIX_MARKUP_MARKUP_WRITER_H_

#include <string>
#include <string_view>

#include <xercesc/framework/XMLFormatter.hpp>

// Appends value rounded to tenths, without a fraction when it is whole.
void AppendNumber(std::u16string& text, double value);

// Writes elements into a format target. The markup, which is ASCII, is
// gathered as its bytes and handed to the target in large pieces; text
// goes to the formatter at once, to be escaped.
class MarkupWriter {
 public:
  explicit MarkupWriter(xercesc::XMLFormatTarget& target);
  MarkupWriter(const MarkupWriter&) = delete;
  MarkupWriter& operator=(const MarkupWriter&) = delete;

  // The XML declaration, first in the file.
  void Declaration();
  // Markup written as it is: ASCII, with no character to escape.
  void Markup(std::u16string_view markup);
  // "<tag" and then attributes; markup holds no character to escape.
  MarkupWriter& Start(std::u16string_view tag);
  MarkupWriter& Attribute(std::u16string_view name, std::u16string_view markup);
  MarkupWriter& Attribute(std::u16string_view name, double value);
  // An attribute whose value is text, escaped.
  MarkupWriter& TextAttribute(std::u16string_view name, std::u16string_view text);
  // An attribute whose value is a list of points, given one at a time.
  MarkupWriter& BeginPoints(std::u16string_view name);
  MarkupWriter& Point(double x, double y);
  MarkupWriter& EndPoints();
  // Ends the start tag of an element with children.
  void Open();
  // Ends an element without children.
  void End();
  // Ends the start tag, writes text escaped and closes the element.
  void EndWithText(std::u16string_view tag, std::u16string_view text);
  void Close(std::u16string_view tag);
  // Hands the markup gathered so far to the target.
  void Flush();

 private:
  static constexpr size_t kMarkupBlock = 16 * 1024;
  void Markup(char16_t character) { markup_ += static_cast<char>(character); }
  // ' name="'
  void AttributeName(std::u16string_view name);

  xercesc::XMLFormatTarget& target_;
  xercesc::XMLFormatter formatter_;
  std::string markup_;
};

#endif  // NEK2TRAVIX_MARKUP_MARKUP_WRITER_H_
