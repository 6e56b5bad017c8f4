// The command line: its description for the library's parser, and the list
// of input files it names, with '*' patterns expanded.
#ifndef NEK2TRAVIX_DRIVER_COMMAND_LINE_H_
#define NEK2TRAVIX_DRIVER_COMMAND_LINE_H_

#include <wx/arrstr.h>
#include <wx/cmdline.h>
#include <wx/string.h>

extern const wxCmdLineEntryDesc commandLineDesc[];
extern const char logoText[];
// The line that --version prints.
extern const char versionText[];

// The files to convert, in order; filled before the first one is opened.
extern wxArrayString inputFiles;

// Appends the parameter to inputFiles, or every file its '*' pattern
// matches.
bool AddFileArgument(const wxString& parameter);

// Appends to files every file below directory, at any depth, whose name
// matches pattern: each subdirectory's matches before the directory's own,
// both in byte order of the names. Links to directories are not followed.
void ExpandPattern(const wxString& directory, const wxString& pattern,
                   wxArrayString& files);

#endif  // NEK2TRAVIX_DRIVER_COMMAND_LINE_H_
