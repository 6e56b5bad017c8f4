// The command line and the exit status: the description for the library's
// parser, the help, version and usage texts, the values of -q and -j, the
// list of input files it names, with '*' patterns expanded, and the files of
// that list as the system knows them, so that no output replaces one; and
// the rules that turn what became of a run into its exit status.
#ifndef NEK2TRAVIX_DRIVER_COMMAND_LINE_H_
#define NEK2TRAVIX_DRIVER_COMMAND_LINE_H_

#include <sys/types.h>

#include <set>
#include <string>
#include <utility>

#include <wx/arrstr.h>
#include <wx/cmdline.h>
#include <wx/string.h>

enum ExitStatus {
  kExitConverted = 0,
  kExitFileFailed = 1,
  kExitUsage = 2,
};

// What a command line asks for: its files converted, the help, the version,
// or nothing, being wrong.
enum class Request { kFiles, kHelp, kVersion, kWrong };

extern const wxCmdLineEntryDesc commandLineDesc[];
// The usage lines, the same in the help and after a wrong command line.
extern const char usageText[];
// What --help prints after the usage lines.
extern const char helpText[];
// What --version prints.
extern const char versionText[];

// The files to convert, in order; filled before the first one is opened.
extern wxArrayString inputFiles;

// The value of -j: how many files are converted at once; 0 stands for one
// per processor, 1 for one file after another in this process.
extern unsigned long jobCount;

// Set by --svg: every document written gets its picture beside it.
extern bool drawPictures;

// The device and inode of every file of inputFiles that exists.
extern std::set<std::pair<dev_t, ino_t>> inputIdentities;

// Sets quietConsole and jobCount, which -q and -j stand for, from the
// parsed command line; false, with the reason in complaint, when the value
// of -j is no count.
bool ReadConversionOptions(const wxCmdLineParser& parser, wxString& complaint);

// The text for a wrong command line: each line of the complaint after the
// program's name, the usage lines and where to find help.
wxString WrongCommandLineText(const wxString& complaint);

// Appends the parameter to inputFiles, or every file its '*' pattern
// matches. False when a directory the pattern had to read could not be
// read; each such directory is reported on standard error. A pattern that
// matches nothing in directories that could all be read is warned about.
bool AddFileArgument(const wxString& parameter);

// Reads the process arguments, each as the bytes it is. Prints the help or
// the version when one is asked for, and what is wrong with a wrong command
// line, followed by the usage lines, on standard error. For the files, sets
// quietConsole and jobCount and appends every file parameter to inputFiles
// through AddFileArgument; false in allRead when a pattern's directory
// could not be read.
Request ReadCommandLine(int argc, char** argv, bool& allRead);

// The exit status of a run that request asked for: kExitUsage for a wrong
// command line, whatever else happened; kExitFileFailed when a file was not
// written, a pattern's directory not read or the engine not started
// (allConverted false), or when the console lines could not be written;
// kExitConverted otherwise.
int ExitStatusOfRun(Request request, bool allConverted, bool consoleWritten);

// Fills inputIdentities from inputFiles.
void RecordInputIdentities();

// True when the file that path names, not following a final link, is one
// of inputFiles.
bool IsInputFile(const std::string& path);

#endif  // NEK2TRAVIX_DRIVER_COMMAND_LINE_H_
