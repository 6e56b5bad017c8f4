// The console: per-file lines on standard output and the library's log on
// standard error, both writing names as the bytes they were given. A file's
// line is gathered while the file is converted and printed when it ends.
#ifndef NEK2TRAVIX_DRIVER_CONSOLE_H_
#define NEK2TRAVIX_DRIVER_CONSOLE_H_

#include <wx/string.h>

// Set by -q: only the console lines of files that failed are printed.
extern bool quietConsole;

// Adds text to the console line of the file being converted, each
// character as the byte of its code.
void WriteConsole(const wxString& text);

// Ends the console line of a file that failed with text: prints what was
// gathered and then the bytes of text as they are, taking no memory, so
// that running out of it can still be reported.
void WriteConsole(const char* text);

// Prints the console line gathered for the file that ended, unless the run
// is quiet and the file was written, and starts the next one.
void EndConsoleLine(bool written);

// Writes text to standard output at once.
void WriteStandardOutput(const wxString& text);

// The same for standard error.
void WriteStandardError(const wxString& text);

// Sends the library's log to standard error, without time stamps.
void InstallConsoleLog();

// Keeps the library's log messages from here on instead of writing them,
// until ReleaseConsoleLog writes them out (when show is set) or drops them.
void HoldConsoleLog();
void ReleaseConsoleLog(bool show);

#endif  // NEK2TRAVIX_DRIVER_CONSOLE_H_
