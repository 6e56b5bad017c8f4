// The command line and the exit status: the reading of the arguments by
// the library's parser into the options of the run, the list of input
// files they name, with '*' patterns expanded, and the rules that turn
// what became of a run into its exit status.
#ifndef NEK2TRAVIX_DRIVER_COMMAND_LINE_H_
#define NEK2TRAVIX_DRIVER_COMMAND_LINE_H_

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/cmdline.h>
#include <wx/string.h>

#include "options/run_options.h"

enum ExitStatus {
  kExitConverted = 0,
  kExitFileFailed = 1,
  kExitUsage = 2,
};

// What a command line asks for: its files converted, the help, the version,
// or nothing, being wrong.
enum class Request { kFiles, kHelp, kVersion, kWrong };

// The files to convert, in order; filled before the first one is opened.
extern wxArrayString inputFiles;

// The indices in inputFiles of the files that a pattern matched; every
// other one was named as it is.
extern std::set<size_t> matchedFileIndices;

// The warnings of the patterns' walk, in the order they came, each the
// text after "nek2travix: ": patterns that match nothing, and files that
// one matches only in another case.
extern std::vector<std::string> patternWarnings;

// Sets options.standardInputGiven from the parsed command line; false,
// with the reason in complaint, when '-' comes with another FILE,
// --files-from, -o, -u, -j or --svg.
bool ReadStandardInputOption(const wxCmdLineParser& parser, RunOptions& options,
                             wxString& complaint);

// Sets quietConsole, readAsUtf8, drawPictures and jobCount of options,
// which -q, --encoding, --svg and -j stand for, from the parsed command
// line; false, with the reason in complaint, when the value of -j is no
// count or the encoding is unknown.
bool ReadConversionOptions(const wxCmdLineParser& parser, RunOptions& options,
                           wxString& complaint);

// Sets outputDirectory, updateOnly and checkOnly of options from the parsed
// command line, and has the patterns pass over the output directory; false,
// with the reason in complaint, when the directory is the empty name.
bool ReadOutputOptions(const wxCmdLineParser& parser, RunOptions& options,
                       wxString& complaint);

// Sets the fields of options that --log, --report, --files-from, -0,
// --ignore-case and --list stand for from the parsed command line; false,
// with the reason in complaint, for -0 without --files-from, and for --list
// with --check, --log, --report or --svg.
bool ReadRunOptions(const wxCmdLineParser& parser, RunOptions& options, wxString& complaint);

// The text for a wrong command line: each line of the complaint after the
// program's name, the usage lines and where to find help.
wxString WrongCommandLineText(const wxString& complaint);

// Appends the parameter to inputFiles, or every file its '*' pattern
// matches, with its index in matchedFileIndices. False when a directory the
// pattern had to read could not be read; each such directory is reported
// on standard error. A pattern that matches nothing in directories that
// could all be read is warned about; with options.ignoreCase, the pattern
// matches letters of either case, and without it the files it matches only
// in another case are counted in a warning after that one. Each warning
// goes into patternWarnings, and to standard error unless
// options.quietConsole. A pattern without a directory part names its files
// relative to the working directory.
bool AddFileArgument(const RunOptions& options, const wxString& parameter);

// Reads the process arguments, each as the bytes it is. Prints the help or
// the version when one is asked for, and what is wrong with a wrong command
// line, followed by the usage lines, on standard error. For the files, fills
// options and appends every file parameter to inputFiles through
// AddFileArgument, and then the names of the list of --files-from as they
// are; false in allRead when a pattern's directory or the list could not be
// read. A FILE is required without a list.
Request ReadCommandLine(int argc, char** argv, RunOptions& options, bool& allRead);

// The exit status of a run that request asked for: kExitUsage for a wrong
// command line, whatever else happened; kExitFileFailed when a file was not
// written, a pattern's directory not read, the engine not started or the
// log or report not kept (allConverted false), or when the console lines
// could not be written;
// kExitConverted otherwise.
int ExitStatusOfRun(Request request, bool allConverted, bool consoleWritten);

#endif  // NEK2TRAVIX_DRIVER_COMMAND_LINE_H_
