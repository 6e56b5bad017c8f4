// The console: per-file lines on standard output and the library's log on
// standard error, both writing names as the bytes they were given.
#ifndef NEK2TRAVIX_DRIVER_CONSOLE_H_
#define NEK2TRAVIX_DRIVER_CONSOLE_H_

#include <wx/string.h>

// Writes text to standard output, each character as the byte of its code.
void WriteConsole(const wxString& text);

// Writes bytes to standard output as they are, taking no memory, so that
// running out of it can still be reported.
void WriteConsole(const char* text);

// The same for standard error.
void WriteStandardError(const wxString& text);

// Sends the library's log to standard error, without time stamps.
void InstallConsoleLog();

// Keeps the library's log messages from here on instead of writing them,
// until ReleaseConsoleLog writes them out (when show is set) or drops them.
void HoldConsoleLog();
void ReleaseConsoleLog(bool show);

#endif  // NEK2TRAVIX_DRIVER_CONSOLE_H_
