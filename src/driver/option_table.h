// The options of the command line, each written once: the table of their
// names, value names and help texts, and what is made from it, the
// description for the library's parser and the usage lines and the help;
// also the version text and the address for bug reports.
#ifndef NEK2TRAVIX_DRIVER_OPTION_TABLE_H_
#define NEK2TRAVIX_DRIVER_OPTION_TABLE_H_

#include <cstddef>
#include <string>
#include <vector>

#include <wx/cmdline.h>

// An option of the command line, written once here: its short name (none
// for a long one alone), its long name, the name of the value it takes
// (none for a switch: DIR, FILE, LIST, N or NAME, which the completion
// reads from the help) and its text in the help, a line a '\n'.
struct CommandLineOption {
  const char* shortName;
  const char* longName;
  const char* valueName;
  const char* help;
};

// Every option, in the order of the help; the parser's table and the
// option lines of the help are made from it.
extern const CommandLineOption commandLineOptions[];
extern const size_t commandLineOptionCount;

// The table that the library's parser reads, made from commandLineOptions
// and ended as the parser wants. Both help switches end the parsing, so
// that no file parameter is required with them; FILE is optional for the
// parser, since a list may name the files instead.
std::vector<wxCmdLineEntryDesc> ParserEntries();

// The usage lines, the same in the help and after a wrong command line.
std::string UsageText();
// The address for bug reports set when the program was built; empty when
// none was.
extern const char bugReportAddress[];

// What --help prints: the usage lines, then a line or more for each option,
// and the address for bug reports at the end, left out when it is empty.
std::string HelpText(const std::string& bugAddress);
// What --version prints.
extern const char versionText[];

#endif  // NEK2TRAVIX_DRIVER_OPTION_TABLE_H_
