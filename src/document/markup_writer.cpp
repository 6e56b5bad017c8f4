/*
 * Produces XML text in order from two kinds of input: finished markup gathers in markup_, while
 * free text goes straight to formatter_ to be escaped. Flush has to run before any free text, or
 * that text would overtake the markup that precedes it. A tag is begun with Start, given its
 * attributes, and ended by Open, End or EndWithText. Markup shorter than a block stays in the
 * buffer until a later Flush.
 */
#include "document/markup_writer.h"

#include <cmath>

#include "document/xml_text.h"

using namespace xercesc;

// Rounds to tenths and drops a zero tenth: 12.0 gives "12". For -0.25, tenths is -3 and whole is
// 0, which has lost the sign, so the minus is added by hand to give "-0.3".
void AppendNumber(std::u16string& text, double value) {
  const long long tenths = std::llround(value * 10);
  char16_t digits[24];
  char16_t* const end = digits + sizeof digits / sizeof digits[0];
  const long long whole = tenths / 10;
  const long long tenth = tenths < 0 ? -(tenths % 10) : tenths % 10;
  if (tenths < 0 && whole == 0) text += u'-';
  text.append(WriteDecimalBefore(end, whole), end);
  if (tenth == 0) return;
  text += u'.';
  text += static_cast<char16_t>(u'0' + tenth);
}

MarkupWriter::MarkupWriter(XMLFormatTarget& target)
    : formatter_(u"UTF-8", &target, XMLFormatter::NoEscapes, XMLFormatter::UnRep_CharRef) {
  markup_.reserve(kMarkupBlock + 1024);
}

void MarkupWriter::Declaration() { Markup(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"); }

MarkupWriter& MarkupWriter::Start(std::u16string_view tag) {
  Markup(u"<");
  Markup(tag);
  return *this;
}

// The value is copied unescaped, so it must already be valid inside double quotes; text that may
// need escapes belongs in TextAttribute.
MarkupWriter& MarkupWriter::Attribute(std::u16string_view name, std::u16string_view markup) {
  markup_ += u' ';
  markup_ += name;
  markup_ += u"=\"";
  markup_ += markup;
  markup_ += u'"';
  return *this;
}

MarkupWriter& MarkupWriter::Attribute(std::u16string_view name, double value) {
  markup_ += u' ';
  markup_ += name;
  markup_ += u"=\"";
  AppendNumber(markup_, value);
  markup_ += u'"';
  return *this;
}

MarkupWriter& MarkupWriter::TextAttribute(std::u16string_view name, std::u16string_view text) {
  markup_ += u' ';
  markup_ += name;
  markup_ += u"=\"";
  Flush();
  formatter_.formatBuf(text.data(), text.size(), XMLFormatter::StdEscapes);
  markup_ += u'"';
  return *this;
}

MarkupWriter& MarkupWriter::BeginPoints(std::u16string_view name) {
  markup_ += u' ';
  markup_ += name;
  markup_ += u"=\"";
  return *this;
}

MarkupWriter& MarkupWriter::Point(double x, double y) {
  AppendNumber(markup_, x);
  markup_ += u',';
  AppendNumber(markup_, y);
  markup_ += u' ';
  return *this;
}

MarkupWriter& MarkupWriter::EndPoints() {
  // Each Point leaves a space behind it, and the last one is dropped here. Without points the last
  // character is the opening quote, which stays. The buffer cannot be empty, since neither
  // BeginPoints nor Point flushes.
  if (markup_.back() == u' ') markup_.pop_back();
  markup_ += u'"';
  return *this;
}

void MarkupWriter::Open() { Markup(u">\n"); }

void MarkupWriter::End() { Markup(u"/>\n"); }

void MarkupWriter::EndWithText(std::u16string_view tag, std::u16string_view text) {
  markup_ += u'>';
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
  formatter_.formatBuf(markup_.data(), markup_.size(), XMLFormatter::NoEscapes);
  markup_.clear();
}

// The size is tested after appending, so the buffer may pass kMarkupBlock; the constructor
// reserves extra room for that.
void MarkupWriter::Markup(std::u16string_view markup) {
  markup_ += markup;
  if (markup_.size() >= kMarkupBlock) Flush();
}
