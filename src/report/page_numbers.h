// The numbers of the report page as text: counts in digits, seconds to
// thousandths, alike in every locale.
#ifndef NEK2TRAVIX_REPORT_PAGE_NUMBERS_H_
#define NEK2TRAVIX_REPORT_PAGE_NUMBERS_H_

#include <cstdint>
#include <string>

std::u16string DigitsText(uint64_t value);

std::u16string SecondsText(double seconds);

#endif  // NEK2TRAVIX_REPORT_PAGE_NUMBERS_H_
