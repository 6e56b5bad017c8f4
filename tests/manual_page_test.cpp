// The manual page, as groff renders it, and the bash completion, against
// what the program says of itself.
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "driver/option_table.h"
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

// The address set when the build was configured is the one that the help
// ends with and REPORTING BUGS names; without one, neither has any.
TEST(ManualPage, ReportingBugsGivesTheAddressThatTheHelpEndsWith) {
  TemporaryDirectory work;
  const std::string help = RunConverterProgram(work.path(), {"--help"}).standardOutput;
  const std::string address = NEK2TRAVIX_BUG_REPORT;
  const std::string section = RenderedSection("REPORTING BUGS");
  if (address.empty()) {
    EXPECT_EQ(help.find("Report bugs"), std::string::npos) << help;
    EXPECT_EQ(section, "");
    EXPECT_EQ(help.find('@'), std::string::npos) << help;
    return;
  }
  const std::string reportTo = "\n\nReport bugs to: " + address + "\n";
  ASSERT_GE(help.size(), reportTo.size());
  EXPECT_EQ(help.substr(help.size() - reportTo.size()), reportTo);
  EXPECT_NE(section.find("<" + address + ">"), std::string::npos) << section;
}


// The words that the completion script offers for line, the command line
// up to the cursor split at blanks, with the built program on PATH, in
// directory; each after a line end.
std::string CompletedWords(const std::string& directory, const std::vector<std::string>& line) {
  std::string arguments;
  for (const std::string& word : line) arguments += " '" + word + "'";
  const std::string binary = NEK2TRAVIX_BINARY;
  const std::string command =
      "cd '" + directory + "' && PATH='" + binary.substr(0, binary.rfind('/')) +
      "':\"$PATH\" bash --norc --noprofile -c '"
      "source /usr/share/bash-completion/bash_completion; source \"$0\"; "
      "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMP_LINE=\"$*\"; "
      "COMP_POINT=${#COMP_LINE}; "
      "_nek2travix nek2travix \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"; "
      "printf \"%s\\n\" \"${COMPREPLY[@]}\"' '" NEK2TRAVIX_COMPLETION "'" + arguments;
  FILE* const completed = popen(command.c_str(), "r");
  if (completed == nullptr) return "";
  std::string words = "\n";
  char buffer[4096];
  for (size_t count; (count = fread(buffer, 1, sizeof buffer, completed)) > 0;)
    words.append(buffer, count);
  pclose(completed);
  return words;
}

// Every option of the program's own table is in its help, in the manual's
// OPTIONS and among the words the completion offers, and the completion
// offers something for the value of each that takes one, whose name
// is one that the completion knows, so that no
// option is left out of any of them.
TEST(OptionTable, EveryOptionIsInTheHelpTheManualAndTheCompletion) {
  TemporaryDirectory work;
  WriteFileBytes(work / "net.nek", kNetHeader);
  const std::string help = RunConverterProgram(work.path(), {"--help"}).standardOutput;
  const std::string options = RenderedSection("OPTIONS");
  const std::string offered = CompletedWords(work.path(), {"nek2travix", "-"});
  for (size_t i = 0; i < commandLineOptionCount; ++i) {
    const CommandLineOption& option = commandLineOptions[i];
    const std::string name = std::string("--") + option.longName;
    const std::string value = option.valueName != nullptr ? std::string("=") + option.valueName : "";
    const std::string shortName =
        option.shortName != nullptr ? std::string("-") + option.shortName + ", " : "    ";
    EXPECT_NE(help.find("\n  " + shortName + name + value), std::string::npos) << name;
    EXPECT_NE(options.find(name), std::string::npos) << name;
    EXPECT_NE(offered.find("\n" + name + (value.empty() ? "" : "=") + "\n"), std::string::npos)
        << name << " not in" << offered;
    if (option.shortName != nullptr) {
      EXPECT_NE(offered.find(std::string("\n-") + option.shortName + "\n"), std::string::npos)
          << option.shortName;
    }
    if (!value.empty()) {
      const std::set<std::string> kinds = {"DIR", "FILE", "LIST", "N", "NAME"};
      EXPECT_EQ(kinds.count(option.valueName), 1u) << name << " takes " << option.valueName;
      EXPECT_NE(CompletedWords(work.path(), {"nek2travix", name, ""}), "\n") << name;
    }
  }
}

}  // namespace
