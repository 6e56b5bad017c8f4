// The manual page, as groff renders it, against what the program says of
// itself.
#include <cstdio>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

// The text of the rendered page's section under heading, its lines joined
// by single blanks.
std::string RenderedSection(const std::string& heading) {
  const std::string command = "groff -man -Tascii -P-cbou '" NEK2TRAVIX_MANUAL
                              "' | awk '/^[^ ]/ { within = $0 == \"" +
                              heading + "\"; next } within'";
  FILE* const rendered = popen(command.c_str(), "r");
  if (rendered == nullptr) return "";
  std::string text;
  char buffer[4096];
  for (size_t count; (count = fread(buffer, 1, sizeof buffer, rendered)) > 0;)
    text.append(buffer, count);
  if (pclose(rendered) != 0) return "";
  std::istringstream words(text);
  std::string joined;
  for (std::string word; words >> word;) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

TEST(ManualPage, ReportingBugsGivesTheAddressThatTheHelpEndsWith) {
  TemporaryDirectory work;
  const std::string help = RunConverterProgram(work.path(), {"--help"}).standardOutput;
  const std::string lead = "\nReport bugs to: ";
  const size_t start = help.rfind(lead);
  ASSERT_NE(start, std::string::npos) << help;
  const std::string address =
      help.substr(start + lead.size(), help.find('\n', start + 1) - start - lead.size());
  ASSERT_FALSE(address.empty());
  const std::string section = RenderedSection("REPORTING BUGS");
  EXPECT_NE(section.find("<" + address + ">"), std::string::npos) << section;
}

}  // namespace
