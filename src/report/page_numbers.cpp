/*
 * Formats numbers through snprintf in fixed buffers, then widens the characters one by one.
 */
#include "report/page_numbers.h"

#include <cstdio>

std::u16string DigitsText(uint64_t value) {
  // UINT64_MAX has twenty digits, which fit with their terminator.
  char text[24];
  snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string SecondsText(double seconds) {
  char text[32];
  snprintf(text, sizeof text, "%.3f", seconds);
  return Ascii(text);
}

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }
