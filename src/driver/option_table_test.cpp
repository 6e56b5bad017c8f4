// The help made from the table of options: the address for bug reports at
// its end, or no line for it.
#include "driver/option_table.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The help ends with the address for bug reports when one is given, and
// holds no line for it when none is; the rest stays the same.
TEST(HelpText, EndsWithTheAddressForBugReportsWhenOneIsGiven) {
  const std::string without = HelpText("");
  EXPECT_EQ(without.find("Report bugs"), std::string::npos);
  EXPECT_EQ(without.find('@'), std::string::npos);
  EXPECT_EQ(without.rfind("     converted\n"), without.size() - 15);
  EXPECT_EQ(HelpText("bugs@nets.example"),
            without + "\nReport bugs to: bugs@nets.example\n");
}

}  // namespace
