/*
 * Checks the XML character rules and the conversion of text and numbers to UTF-16. The first two
 * tests cover single code points and then whole texts, given as a wxString or as a pointer with a
 * length. The others turn each XmlText into a std::u16string and compare it with a literal.
 */
#include "document/xml_text.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(XmlCharacter, OnlyTabAndLineEndsBelowBlankAndNoNonCharacters) {
  static const struct {
    wxUint32 code;
    bool carried;
  } kCases[] = {
      {0x00, false},   {0x01, false},    {0x08, false},   {0x09, true},
      {0x0A, true},    {0x0B, false},    {0x0C, false},   {0x0D, true},
      {0x1F, false},   {0x20, true},     {0x7F, true},    {0xA0, true},
      {0xFF, true},    {0xFFFD, true},   {0xFFFE, false}, {0xFFFF, false},
      {0x10000, true}, {0x10FFFF, true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsXmlCharacter(c.code), c.carried) << std::hex << c.code;
  }
}

TEST(XmlCharacter, TextIsTestedOverItsWholeLength) {
  EXPECT_FALSE(HoldsNonXmlCharacter(wxString("tab\tcr\rlf\n")));
  EXPECT_TRUE(HoldsNonXmlCharacter(wxString("form\ffeed")));
  EXPECT_TRUE(HoldsNonXmlCharacter(wxString("last\x01")));
  EXPECT_FALSE(HoldsNonXmlCharacter(wxString()));
  // The bad character is the third, so a length of 2 stops before it and a length of 3 reaches it.
  const wxString text("ok\x02");
  EXPECT_FALSE(HoldsNonXmlCharacter(text.wc_str(), 2));
  EXPECT_TRUE(HoldsNonXmlCharacter(text.wc_str(), 3));
}

TEST(XmlText, CarriesEveryCharacterShortOrLong) {
  const wxString latin1("caf\xe9 \xff", wxConvISO8859_1);
  EXPECT_EQ(std::u16string(XmlText(latin1)), u"caf\u00e9 \u00ff");
  const wxString beyondTheBasicPlane(L"a\U0001F600b");
  EXPECT_EQ(std::u16string(XmlText(beyondTheBasicPlane)), u"a\U0001F600b");
  // Past the characters kept on the stack, and every one a surrogate pair.
  wxString longText;
  std::u16string expected;
  // Each round adds one code point but two UTF-16 units, 400 units in all.
  for (int i = 0; i < 200; ++i) {
    longText += wxString(L"\U00010348");
    expected += u"\U00010348";
  }
  EXPECT_EQ(std::u16string(XmlText(longText)), expected);
  EXPECT_EQ(std::u16string(XmlText(L"xyz", 2)), u"xy");
}

TEST(XmlText, NumbersAreWrittenInDecimal) {
  static const struct {
    long long value;
    const char16_t* text;
  } kCases[] = {
      {0, u"0"},
      {-1, u"-1"},
      {50002, u"50002"},
      {std::numeric_limits<long long>::max(), u"9223372036854775807"},
      {std::numeric_limits<long long>::min(), u"-9223372036854775808"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(std::u16string(XmlText(c.value)), c.text) << c.value;
  }
}

}  // namespace
