// The command line: its description for the library's parser, and the list
// of input files it names, with '*' patterns expanded.
#ifndef NEK2TRAVIX_DRIVER_COMMAND_LINE_H_
#define NEK2TRAVIX_DRIVER_COMMAND_LINE_H_

#include <wx/arrstr.h>
#include <wx/cmdline.h>
#include <wx/string.h>

extern const wxCmdLineEntryDesc commandLineDesc[];
// The usage lines, the same in the help and after a wrong command line.
extern const char usageText[];
// What --help prints after the usage lines.
extern const char helpText[];
// What --version prints.
extern const char versionText[];

// The files to convert, in order; filled before the first one is opened.
extern wxArrayString inputFiles;

// Sets the globals that -q and -j stand for from the parsed command line;
// false, with the reason in complaint, when the value of -j is no count.
bool ReadConversionOptions(const wxCmdLineParser& parser, wxString& complaint);

// The text for a wrong command line: each line of the complaint after the
// program's name, the usage lines and where to find help.
wxString WrongCommandLineText(const wxString& complaint);

// Appends the parameter to inputFiles, or every file its '*' pattern
// matches.
bool AddFileArgument(const wxString& parameter);

// Appends to files every file below directory, at any depth, whose name
// matches pattern: each subdirectory's matches before the directory's own,
// both in byte order of the names. Links to directories are not followed.
void ExpandPattern(const wxString& directory, const wxString& pattern,
                   wxArrayString& files);

#endif  // NEK2TRAVIX_DRIVER_COMMAND_LINE_H_
