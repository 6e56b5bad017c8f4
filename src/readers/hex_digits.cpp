#include "readers/hex_digits.h"

void AppendHexDigits(std::string& text, unsigned char byte, HexLetters letters) {
  static const char kDigits[] = "0123456789abcdef0123456789ABCDEF";
  const char* const digits = letters == HexLetters::kCapital ? kDigits + 16 : kDigits;
  text += digits[byte >> 4];
  text += digits[byte & 0xF];
}
