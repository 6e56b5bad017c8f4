// Bytes as UTF-8: a table of well-formed and malformed sequences, each with
// its form, the characters it decodes to and the bytes mended with U+FFFD;
// overlong forms, surrogates and codes beyond U+10FFFF are malformed,
// which the library's own conversion lets through.
#include "readers/utf8_text.h"

#include <string>

#include <gtest/gtest.h>

#include "readers/file_names.h"

namespace {

// Gives the number of each character, so a byte 0xC3 held undecoded compares equal to U+00C3 in
// the expected text.
std::u32string Characters(const wxString& text) {
  std::u32string characters;
  for (const wxUniChar c : text) characters += static_cast<char32_t>(c.GetValue());
  return characters;
}

const char kMark[] = "\xEF\xBF\xBD";

// Runs every row through all three functions. Two of them read a wxString and MendUtf8 a
// std::string, so both ByteAt overloads meet the same sequences.
TEST(Utf8Text, FormDecodingAndMendingOfEachSequence) {
  struct Row {
    const char* what;
    std::string bytes;
    Utf8Form form;
    // The characters decoded; for a malformed row, the bytes left as they were.
    std::u32string decoded;
    // One mark stands for each byte that begins no sequence, not for each broken sequence: E2 82
    // gives two, since the scan moves on by one byte after E2 and 82 is no lead byte either.
    std::string mended;
  };
  const std::string m = kMark;
  // Many rows sit in pairs on either side of a second-byte limit. E0 A0 80 decodes to 0x20 << 6 =
  // U+0800, while E0 9F BF falls below the limit A0; ED 9F and ED A0, and F4 8F and F4 90, part in
  // the same way. The row cut by ASCII shows that z and the good sequence after it survive
  // mending.
  const Row kRows[] = {
      {"empty", "", Utf8Form::kAscii, U"", ""},
      {"ASCII", "net 1", Utf8Form::kAscii, U"net 1", "net 1"},
      {"NUL", std::string("a\0b", 3), Utf8Form::kAscii, std::u32string(U"a\0b", 3),
       std::string("a\0b", 3)},
      {"two bytes", "B\xC3\xA4r", Utf8Form::kMultiByte, U"B\u00E4r", "B\xC3\xA4r"},
      {"lowest of two bytes", "\xC2\x80", Utf8Form::kMultiByte, U"\u0080", "\xC2\x80"},
      {"beyond U+00FF", "\xE2\x82\xAC", Utf8Form::kMultiByte, U"\u20AC", "\xE2\x82\xAC"},
      {"lowest of three bytes", "\xE0\xA0\x80", Utf8Form::kMultiByte, U"\u0800",
       "\xE0\xA0\x80"},
      {"U+D7FF before the surrogates", "\xED\x9F\xBF", Utf8Form::kMultiByte, U"\uD7FF",
       "\xED\x9F\xBF"},
      {"U+E000 after the surrogates", "\xEE\x80\x80", Utf8Form::kMultiByte, U"\uE000",
       "\xEE\x80\x80"},
      {"four bytes, U+1F600", "a\xF0\x9F\x98\x80z", Utf8Form::kMultiByte, U"a\U0001F600z",
       "a\xF0\x9F\x98\x80z"},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", Utf8Form::kMultiByte, U"\U0010FFFF",
       "\xF4\x8F\xBF\xBF"},
      {"overlong NUL of two bytes", "\xC0\x80", Utf8Form::kMalformed, U"\u00C0\u0080", m + m},
      {"overlong of two bytes", "\xC1\xBF", Utf8Form::kMalformed, U"\u00C1\u00BF", m + m},
      {"overlong NUL of three bytes", "\xE0\x80\x80", Utf8Form::kMalformed,
       U"\u00E0\u0080\u0080", m + m + m},
      {"overlong U+07FF of three bytes", "\xE0\x9F\xBF", Utf8Form::kMalformed,
       U"\u00E0\u009F\u00BF", m + m + m},
      {"overlong U+FFFF of four bytes", "\xF0\x8F\xBF\xBF", Utf8Form::kMalformed,
       U"\u00F0\u008F\u00BF\u00BF", m + m + m + m},
      {"surrogate U+D800", "\xED\xA0\x80", Utf8Form::kMalformed, U"\u00ED\u00A0\u0080",
       m + m + m},
      {"surrogate U+DFFF", "x\xED\xBF\xBF", Utf8Form::kMalformed, U"x\u00ED\u00BF\u00BF",
       "x" + m + m + m},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", Utf8Form::kMalformed,
       U"\u00F4\u0090\u0080\u0080", m + m + m + m},
      {"lead F5", "\xF5\x80\x80\x80", Utf8Form::kMalformed, U"\u00F5\u0080\u0080\u0080",
       m + m + m + m},
      {"five bytes", "\xF8\x88\x80\x80\x80", Utf8Form::kMalformed,
       U"\u00F8\u0088\u0080\u0080\u0080", m + m + m + m + m},
      {"FE and FF", "\xFE\xFF", Utf8Form::kMalformed, U"\u00FE\u00FF", m + m},
      {"lone continuation byte", "a\x80", Utf8Form::kMalformed, U"a\u0080", "a" + m},
      {"two bytes cut at the end", "ab\xC3", Utf8Form::kMalformed, U"ab\u00C3", "ab" + m},
      {"three bytes cut at the end", "\xE2\x82", Utf8Form::kMalformed, U"\u00E2\u0082",
       m + m},
      {"four bytes cut at the end", "\xF0\x9F\x98", Utf8Form::kMalformed,
       U"\u00F0\u009F\u0098", m + m + m},
      {"two bytes cut by ASCII", "\xC3z\xC3\xA9", Utf8Form::kMalformed,
       U"\u00C3z\u00C3\u00A9", m + "z\xC3\xA9"},
      {"Latin-1 text", "Caf\xE9", Utf8Form::kMalformed, U"Caf\u00E9", "Caf" + m},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    // The expected texts of the malformed rows hold only if read has one character for each byte.
    const wxString read = NameFromBytes(row.bytes);
    EXPECT_EQ(Utf8FormOf(read), row.form);
    // DecodeUtf8 works on a copy because it changes its argument. For "ab\xC3" the whole text must
    // come back, although a and b were decoded before the failure.
    wxString decoded = read;
    EXPECT_EQ(DecodeUtf8(decoded), row.form != Utf8Form::kMalformed);
    EXPECT_EQ(Characters(decoded), row.decoded);
    // Starts filled so that a MendUtf8 that did not clear its output would fail, even on the empty
    // row.
    std::string mended = "left over";
    EXPECT_EQ(MendUtf8(row.bytes, mended), row.form != Utf8Form::kMalformed);
    EXPECT_EQ(mended, row.mended);
  }
}

// A character beyond Latin-1 in a text that should hold bytes begins no
// sequence.
TEST(Utf8Text, ACharacterBeyondAByteIsMalformed) {
  // U+0100 lies above F4, the last lead byte in the table, so SequenceAt gives 0. Cut down to a
  // byte it would be 0x00 and pass as ASCII.
  wxString text(L"a\u0100");
  EXPECT_EQ(Utf8FormOf(text), Utf8Form::kMalformed);
  EXPECT_FALSE(DecodeUtf8(text));
  EXPECT_EQ(Characters(text), U"a\u0100");
}

}  // namespace
