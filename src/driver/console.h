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

// Prints the console line gathered for the file that ended, unless the run
// is quiet and the file was written, and starts the next one.
void EndConsoleLine(bool written);

// Writes text to standard output at once.
void WriteStandardOutput(const wxString& text);

// The same for standard error.
void WriteStandardError(const wxString& text);

// Sends the library's log to standard error, without time stamps.
void InstallConsoleLog();

#endif  // NEK2TRAVIX_DRIVER_CONSOLE_H_
