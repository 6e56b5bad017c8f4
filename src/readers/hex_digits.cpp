/*
 * Writes bytes as pairs of hex digits and reads such pairs back, both through kDigits.
 */
#include "readers/hex_digits.h"

#include <cstring>

namespace {

// Small digits fill places 0 to 15, capitals 16 to 31.
const char kDigits[] = "0123456789abcdef0123456789ABCDEF";

// The value of a small hex digit, -1 for any other character.
int SmallDigitValue(char digit) {
  // Searching only the first 16 places refuses capital letters.
  const void* const found = digit == '\0' ? nullptr : std::memchr(kDigits, digit, 16);
  return found == nullptr ? -1 : static_cast<int>(static_cast<const char*>(found) - kDigits);
}

}  // namespace

void AppendHexDigits(std::string& text, unsigned char byte, HexLetters letters) {
  const char* const digits = letters == HexLetters::kCapital ? kDigits + 16 : kDigits;
  text += digits[byte >> 4];
  text += digits[byte & 0xF];
}

bool BytesOfHex(const std::string& hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = SmallDigitValue(hex[i]);
    const int low = SmallDigitValue(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    // For "7f" this is 7 << 4 | 15, or 127.
    bytes += static_cast<char>(high << 4 | low);
  }
  return true;
}
