// The time left of the batch line, as a clock shows it.
#include "driver/progress.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockText, MinutesAndSecondsAndHoursFromAnHourOn) {
  static const struct {
    double seconds;
    const char* text;
  } kTimes[] = {
      {0, "0:00"},          {0.49, "0:00"},       {0.5, "0:01"},       {59.4, "0:59"},
      {59.5, "1:00"},       {754, "12:34"},       {3599.4, "59:59"},   {3599.5, "1:00:00"},
      {3661, "1:01:01"},    {86399, "23:59:59"},  {360000, "100:00:00"},
  };
  for (const auto& row : kTimes) EXPECT_EQ(ClockText(row.seconds), row.text) << row.seconds;
}

}  // namespace
