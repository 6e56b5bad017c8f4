// Hex digits of bytes at both ends of each half and in between, in small
// and capital letters, appended to what a text holds, and read back.
#include "readers/hex_digits.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The text starts as "%", which shows that the digits are appended and nothing is replaced. The
// rows cover 0 and 15 in each half, both sides of the step from 9 to a, and both letter cases.
TEST(HexDigits, AreTwoToAByteHighFirstInTheLettersAsked) {
  static const struct {
    unsigned char byte;
    HexLetters letters;
    const char* digits;
  } kCases[] = {
      {0x00, HexLetters::kSmall, "00"},   {0x09, HexLetters::kSmall, "09"},
      {0x0A, HexLetters::kSmall, "0a"},   {0x0F, HexLetters::kCapital, "0F"},
      {0x10, HexLetters::kSmall, "10"},   {0x7F, HexLetters::kSmall, "7f"},
      {0x9C, HexLetters::kCapital, "9C"}, {0xAB, HexLetters::kSmall, "ab"},
      {0xAB, HexLetters::kCapital, "AB"}, {0xF0, HexLetters::kSmall, "f0"},
      {0xFF, HexLetters::kSmall, "ff"},   {0xFF, HexLetters::kCapital, "FF"},
  };
  for (const auto& row : kCases) {
    std::string text = "%";
    AppendHexDigits(text, row.byte, row.letters);
    EXPECT_EQ(text, std::string("%") + row.digits) << static_cast<int>(row.byte);
  }
  std::string text;
  // Without the last argument the letters are small.
  AppendHexDigits(text, 0xC3);
  EXPECT_EQ(text, "c3");
}

// Refused are an odd length, capital letters, and a wrong character in either half of a pair.
TEST(HexDigits, ReadBackOnlyFromSmallDigitsTwoToAByte) {
  static const struct {
    const char* hex;
    bool read;
    // A std::string, since the bytes of one row begin with NUL, where a C string would end.
    std::string bytes;
  } kCases[] = {
      {"", true, ""},
      {"00ff7f", true, std::string("\0\xff\x7f", 3)},
      {"61ff2e", true, "a\xff."},
      {"0", false, ""},
      {"FF", false, ""},
      {"0g", false, ""},
      {"g0", false, ""},
  };
  for (const auto& row : kCases) {
    // Filled beforehand, so the row with the empty text shows that a successful read clears what
    // was there.
    std::string bytes = "left";
    EXPECT_EQ(BytesOfHex(row.hex, bytes), row.read) << row.hex;
    if (row.read) {
      EXPECT_EQ(bytes, row.bytes) << row.hex;
    }
  }
  std::string bytes;
  // The explicit length makes NUL the second digit, which must be refused like any other character
  // that is no digit.
  EXPECT_FALSE(BytesOfHex(std::string("0\0", 2), bytes));
}

}  // namespace
