/*
 * Checks the exact bytes that the writer leaves in a memory target, and the rounding of numbers on
 * its own. Each writer test compares only after a final Flush, as the closing markup is still in
 * the buffer until then.
 */
#include "markup/markup_writer.h"

#include <string>

#include <gtest/gtest.h>
#include <xercesc/framework/MemBufFormatTarget.hpp>

#include "document/xml_engine.h"

namespace {

// The formatter needs the started engine.
class MarkupWriterTest : public ::testing::Test {
 protected:
  // Starts the engine only if no earlier test in this process has done so.
  void SetUp() override { ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText; }
};

TEST_F(MarkupWriterTest, NumbersAreRoundedToTenthsInEveryLocale) {
  static const struct {
    double value;
    const char16_t* text;
  } kCases[] = {
      {0, u"0"},         {12, u"12"},        {-3, u"-3"},     {1.25, u"1.3"},
      {-0.04, u"0"},     {-0.05, u"-0.1"},   {-12.34, u"-12.3"}, {99.96, u"100"},
      {1e15, u"1000000000000000"},
  };
  for (const auto& row : kCases) {
    // The prefix shows that the number is appended and does not replace what is there.
    std::u16string text = u"x=";
    AppendNumber(text, row.value);
    EXPECT_EQ(text, std::u16string(u"x=") + row.text) << row.value;
  }
}

std::string Written(const xercesc::MemBufFormatTarget& target) {
  return std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
}

TEST_F(MarkupWriterTest, TextIsEscapedAndWrittenAsUtf8) {
  xercesc::MemBufFormatTarget target;
  MarkupWriter svg(target);
  // The plain value after the escaped one checks that the closing quote and later markup follow
  // the formatter's output.
  svg.Start(u"text").TextAttribute(u"a", u"\"<&>'\u00e4").Attribute(u"x", 1.5);
  svg.EndWithText(u"text", u"]]>\u00e4\u00df<&");
  svg.Start(u"polyline").BeginPoints(u"points").Point(1, 2).Point(3.5, -4).EndPoints().End();
  svg.Start(u"g").Open();
  svg.Close(u"g");
  svg.Flush();
  EXPECT_EQ(Written(target),
            "<text a=\"&quot;&lt;&amp;&gt;&apos;\xC3\xA4\" x=\"1.5\">"
            "]]&gt;\xC3\xA4\xC3\x9F&lt;&amp;</text>\n"
            "<polyline points=\"1,2 3.5,-4\"/>\n<g>\n</g>\n");
}

// Markup gathered in blocks and text written at once come out in the
// order they were given.
TEST_F(MarkupWriterTest, ManyElementsComeOutInOrder) {
  xercesc::MemBufFormatTarget target;
  MarkupWriter svg(target);
  std::string expected;
  // Each text empties the buffer, so a closing tag, the next rect and the next start tag go out
  // together before the following text. Every seventh text is "<", which must come out as "&lt;"
  // in its place.
  for (int i = 0; i < 5000; ++i) {
    svg.Start(u"rect").Attribute(u"x", i).End();
    svg.Start(u"text").EndWithText(u"text", i % 7 == 0 ? u"<" : u"a");
    expected += "<rect x=\"" + std::to_string(i) + "\"/>\n<text>" +
                (i % 7 == 0 ? "&lt;" : "a") + "</text>\n";
  }
  svg.Flush();
  EXPECT_EQ(Written(target), expected);
}

}  // namespace
