// The numbers of the report page as text: counts in digits, seconds to
// thousandths, alike in every locale; and ASCII texts, such as links and
// words of the program's own, as the page's text.
#ifndef NEK2TRAVIX_REPORT_PAGE_NUMBERS_H_
#define NEK2TRAVIX_REPORT_PAGE_NUMBERS_H_

#include <cstdint>
#include <string>

std::u16string DigitsText(uint64_t value);

std::u16string SecondsText(double seconds);

std::u16string Ascii(const std::string& text);

#endif  // NEK2TRAVIX_REPORT_PAGE_NUMBERS_H_
