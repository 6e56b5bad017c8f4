// Bytes written as hex digits, two to a byte, the high one first, with
// small or capital letters, and read back, from one table of the digits.
#ifndef NEK2TRAVIX_READERS_HEX_DIGITS_H_
#define NEK2TRAVIX_READERS_HEX_DIGITS_H_

#include <string>

enum class HexLetters { kSmall, kCapital };

// Appends the two hex digits of byte to text.
void AppendHexDigits(std::string& text, unsigned char byte,
                     HexLetters letters = HexLetters::kSmall);

// Sets bytes to the bytes that hex, small digits two to a byte, writes;
// false when hex is not such a text.
bool BytesOfHex(const std::string& hex, std::string& bytes);

#endif  // NEK2TRAVIX_READERS_HEX_DIGITS_H_
