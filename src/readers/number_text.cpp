/*
 * Converts between decimal texts and integers, without the C library's locale or errno. ParseInt
 * does the reading for both TextToInt and IncrementNumberText, and WriteDecimalBefore the writing
 * through DecimalText. Reading clamps to 32 bits, while the increment is done in 64.
 */
#include "readers/number_text.h"

#include <limits>

#include "document/xml_text.h"

namespace {

// The range from '\t' to '\r' also covers line feed, vertical tab and form feed.
bool IsCSpace(wxChar c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// strtol's reading of a base-10 number, limited to the 32-bit range; false
// unless the text is not empty and is consumed whole.
bool ParseInt(const wxChar* text, size_t length, int32_t& value) {
  size_t i = 0;
  while (i < length && IsCSpace(text[i])) ++i;
  const bool negative = i < length && text[i] == '-';
  if (i < length && (text[i] == '-' || text[i] == '+')) ++i;
  const size_t firstDigit = i;
  long long magnitude = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Digits stop counting once the limit is passed, so magnitude stays below 21474836480 and
    // cannot overflow, while i still runs over the remaining digits.
    if (magnitude <= std::numeric_limits<int32_t>::max())
      magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (i == firstDigit || i != length) return false;
  const long long signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<int32_t>::max())
    value = std::numeric_limits<int32_t>::max();
  else if (signedValue < std::numeric_limits<int32_t>::min())
    value = std::numeric_limits<int32_t>::min();
  else
    value = static_cast<int32_t>(signedValue);
  return true;
}

}  // namespace

int32_t TextToInt(const wxChar* text, size_t length) {
  int32_t value = -1;
  return ParseInt(text, length, value) ? value : -1;
}

int32_t TextToInt(const wxString& text) {
  return TextToInt(text.wc_str(), text.length());
}

wxString& IncrementNumberText(wxString& text) {
  int32_t value = 0;
  // Widened before adding, so 2147483647 becomes 2147483648 instead of overflowing.
  if (ParseInt(text.wc_str(), text.length(), value))
    text = DecimalText(static_cast<long long>(value) + 1);
  return text;
}

wxString NetNumberText(const TextSpan& number) {
  wxString text = number.ToString();
  return IncrementNumberText(text);
}

wxString DecimalText(long long value) {
  // The longest value, the smallest long long, takes 20 characters with its sign.
  wchar_t digits[24];
  wchar_t* const end = digits + sizeof digits / sizeof digits[0];
  const wchar_t* const first = WriteDecimalBefore(end, value);
  return wxString(first, end - first);
}
