/*
 * Builds XML by appending start tags, attributes, numbers and points to a byte buffer, while
 * escaped text goes through the formatter straight to the same target. Because there are two
 * routes, the buffer is emptied before each text so that the output keeps the order of the calls.
 * Calls must nest as the markup does, and a last Flush must follow them, since destruction writes
 * nothing out.
 */
#include "markup/markup_writer.h"

#include <cmath>

#include "document/xml_text.h"

using namespace xercesc;

namespace {

template <typename Text>
void AppendRounded(Text& text, double value) {
  using Character = typename Text::value_type;
  // Halves round away from zero: 1.25 gives 13 tenths, written "1.3".
  const long long tenths = std::llround(value * 10);
  Character digits[24];
  Character* const end = digits + sizeof digits / sizeof digits[0];
  const long long whole = tenths / 10;
  const long long tenth = tenths < 0 ? -(tenths % 10) : tenths % 10;
  // Division drops the sign when the whole part is 0: -0.05 gives -1 tenth, so the minus is added
  // here. -0.04 rounds to 0 tenths and gets none.
  if (tenths < 0 && whole == 0) text += '-';
  text.append(WriteDecimalBefore(end, whole), end);
  if (tenth == 0) return;
  text += '.';
  text += static_cast<Character>('0' + tenth);
}

}  // namespace

void AppendNumber(std::u16string& text, double value) { AppendRounded(text, value); }

MarkupWriter::MarkupWriter(XMLFormatTarget& target)
    : target_(target),
      formatter_(u"UTF-8", &target, XMLFormatter::NoEscapes, XMLFormatter::UnRep_CharRef) {
  markup_.reserve(kMarkupBlock + 1024);
}

void MarkupWriter::Declaration() { Markup(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"); }

MarkupWriter& MarkupWriter::Start(std::u16string_view tag) {
  Markup(u"<");
  Markup(tag);
  return *this;
}

MarkupWriter& MarkupWriter::Attribute(std::u16string_view name, std::u16string_view markup) {
  AttributeName(name);
  for (const char16_t character : markup) Markup(character);
  markup_ += '"';
  return *this;
}

MarkupWriter& MarkupWriter::Attribute(std::u16string_view name, double value) {
  AttributeName(name);
  AppendRounded(markup_, value);
  markup_ += '"';
  return *this;
}

MarkupWriter& MarkupWriter::TextAttribute(std::u16string_view name, std::u16string_view text) {
  AttributeName(name);
  // The opening quote must reach the target before the formatter writes the value there.
  Flush();
  formatter_.formatBuf(text.data(), text.size(), XMLFormatter::StdEscapes);
  markup_ += '"';
  return *this;
}

MarkupWriter& MarkupWriter::BeginPoints(std::u16string_view name) {
  AttributeName(name);
  return *this;
}

MarkupWriter& MarkupWriter::Point(double x, double y) {
  AppendRounded(markup_, x);
  markup_ += ',';
  AppendRounded(markup_, y);
  markup_ += ' ';
  return *this;
}

MarkupWriter& MarkupWriter::EndPoints() {
  // Drops the separator after the last point. With no points the last character is the opening
  // quote, which stays.
  if (markup_.back() == ' ') markup_.pop_back();
  markup_ += '"';
  return *this;
}

void MarkupWriter::Open() { Markup(u">\n"); }

void MarkupWriter::End() { Markup(u"/>\n"); }

void MarkupWriter::EndWithText(std::u16string_view tag, std::u16string_view text) {
  markup_ += '>';
  Flush();
  formatter_.formatBuf(text.data(), text.size(), XMLFormatter::StdEscapes);
  Close(tag);
}

void MarkupWriter::Close(std::u16string_view tag) {
  Markup(u"</");
  Markup(tag);
  Markup(u">\n");
}

void MarkupWriter::Flush() {
  if (markup_.empty()) return;
  target_.writeChars(reinterpret_cast<const XMLByte*>(markup_.data()), markup_.size(),
                     &formatter_);
  markup_.clear();
}

void MarkupWriter::AttributeName(std::u16string_view name) {
  markup_ += ' ';
  for (const char16_t character : name) Markup(character);
  markup_ += "=\"";
}

void MarkupWriter::Markup(std::u16string_view markup) {
  for (const char16_t character : markup) Markup(character);
  // Checked only after a whole piece is appended, so the buffer can grow past the block size.
  if (markup_.size() >= kMarkupBlock) Flush();
}
