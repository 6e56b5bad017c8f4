/*
 * Checks the number conversions with tables of texts and expected values, covering the 32-bit
 * limits, signs, white space and texts that are not whole numbers. The functions keep no state, so
 * the cases do not depend on their order.
 */
#include "readers/number_text.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Leading white space is accepted, trailing is not. Values past a limit are clamped:
// "-21474836470" passes 2147483647 with its last digit and ends at kMin. A result of -1 can also
// come from the text "-1", so callers cannot tell the two apart.
TEST(TextToInt, ConvertsWholeDecimalTextsOnly) {
  static const struct {
    const char* text;
    int32_t value;
  } kCases[] = {
      {"12", 12},
      {"-3", -3},
      {"+7", 7},
      {"007", 7},
      {"0", 0},
      {"-0", 0},
      {" 12", 12},
      {"\t\n\v\f\r 5", 5},
      {"", -1},
      {" ", -1},
      {"12 ", -1},
      {"x1", -1},
      {"1x", -1},
      {"1 2", -1},
      {"+", -1},
      {"-", -1},
      {"--1", -1},
      {"+-1", -1},
      {"- 1", -1},
      {"0x10", -1},
      {"1.5", -1},
      {"\xa0" "5", -1},  // no-break space is not white space here
      {"2147483647", kMax},
      {"2147483648", kMax},
      {"99999999999999999999999", kMax},
      {"-2147483648", kMin},
      {"-2147483649", kMin},
      {"-21474836470", kMin},
      {"-99999999999999999999999", kMin},
  };
  for (const auto& c : kCases) {
    // Latin-1 maps each byte to the character of the same code, so \xa0 reaches the parser as
    // U+00A0 whatever the locale.
    EXPECT_EQ(TextToInt(wxString(c.text, wxConvISO8859_1)), c.value)
        << "text [" << c.text << "]";
  }
}

// Length 4 takes in the blank after 123, which makes the text invalid.
TEST(TextToInt, ReadsOnlyTheGivenLength) {
  const wxString text = "123 tail";
  EXPECT_EQ(TextToInt(text.wc_str(), 3), 123);
  EXPECT_EQ(TextToInt(text.wc_str(), 4), -1);
  EXPECT_EQ(TextToInt(text.wc_str(), 0), -1);
}

// Clamping comes before the addition: "99999999999" is read as 2147483647 and gives "2147483648".
TEST(IncrementNumberText, AddsOneToNumbersAndLeavesOtherTexts) {
  static const struct {
    const char* text;
    const char* result;
  } kCases[] = {
      {"0", "1"},
      {"007", "8"},
      {"-1", "0"},
      {"-5", "-4"},
      {"+5", "6"},
      {" 12", "13"},
      {"2147483646", "2147483647"},
      {"2147483647", "2147483648"},
      {"99999999999", "2147483648"},
      {"-2147483648", "-2147483647"},
      {"-99999999999", "-2147483647"},
      {"", ""},
      {"x", "x"},
      {"12 ", "12 "},
      {"1x", "1x"},
      {"-", "-"},
  };
  for (const auto& c : kCases) {
    wxString text = c.text;
    wxString& result = IncrementNumberText(text);
    // The function changes its argument and returns a reference to it, not to a copy.
    EXPECT_EQ(&result, &text);
    EXPECT_EQ(text, c.result) << "text [" << c.text << "]";
  }
}

// The smallest long long has no positive counterpart, so it would expose a conversion that simply
// negates the value.
TEST(DecimalText, WritesEveryValueAsPrintfDoes) {
  static const struct {
    long long value;
    const char* text;
  } kCases[] = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {2147483648LL, "2147483648"},
      {-2147483647LL, "-2147483647"},
      {std::numeric_limits<long long>::max(), "9223372036854775807"},
      {std::numeric_limits<long long>::min(), "-9223372036854775808"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DecimalText(c.value), c.text) << c.value;
  }
}

TEST(NetNumberText, IsTheNumberReadPlusOne) {
  static const struct {
    const char* line;
    size_t start;
    size_t size;
    const char* text;
  } kCases[] = {
      {"N 0 1", 2, 1, "1"},
      {"N 007 1", 2, 3, "8"},
      {"N 2147483647", 2, 10, "2147483648"},
      {"N 12", 2, 1, "2"},  // only the span is read
      {"N x", 2, 1, "x"},
      {"N ", 2, 0, ""},
  };
  for (const auto& c : kCases) {
    const wxString line = c.line;
    // The span points into line's own characters, so line has to outlive it.
    const TextSpan span{line.wc_str() + c.start, c.size};
    EXPECT_EQ(NetNumberText(span), c.text) << c.line;
  }
}

}  // namespace
