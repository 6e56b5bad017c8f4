// The console: what each file of the batch prints, gathered into its
// outcome while it is converted and printed whole when it has ended; the
// library's log on standard error; names written as the bytes they were
// given.
#ifndef NEK2TRAVIX_DRIVER_CONSOLE_H_
#define NEK2TRAVIX_DRIVER_CONSOLE_H_

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

// What became of a file: its document written, the file failed, or,
// when the run asks for it, the file found up to date or only checked.
enum class FileStatus { kWritten, kFailed, kUpToDate, kChecked };

// "written", "failed", "up to date" or "checked".
const char* StatusText(FileStatus status);

// What a built document holds, for a log of the run.
struct DocumentCounts {
  bool built = false;
  uint64_t places = 0;
  uint64_t transitions = 0;
  uint64_t coarsePlaces = 0;
  uint64_t coarseTransitions = 0;
  uint64_t arcs = 0;
  uint64_t comments = 0;
  uint64_t graphics = 0;
};

// What one file printed and whether its document was written. The console
// line of a file that ran out of memory ends with a fixed text, so that
// saying it takes no memory. A file whose content failed it has the line
// of the failure (from 1; 0 when it is in no line) and its reason, as its
// line on standard error gives them.
// written counts for the exit status: a file up to date or checked counts
// as written; one whose document was written but, its input having changed
// meanwhile, could not be dated back does not. outputPath is the document's path as written, or as it would
// be, empty for a file that got no document name (one not opened, or whose
// content failed it); outputBytes the bytes passed to the document's file
// (up to the failure, for a write that failed) or counted by --check, 0
// for a file up to date; inputBytes the size of the input file as it was
// opened, 0 for a pipe, which has none, and for a file not opened.
// consoleOnStandardError is set for a file whose document went to standard
// output, which then holds nothing else.
struct FileOutcome {
  std::string standardOutput;
  std::string standardError;
  bool written = false;
  bool outOfMemory = false;
  size_t failureLine = 0;
  std::string failureReason;
  FileStatus status = FileStatus::kFailed;
  std::string outputPath;
  DocumentCounts counts;
  uint64_t inputBytes = 0;
  uint64_t outputBytes = 0;
  double seconds = 0;
  bool consoleOnStandardError = false;
  // The drawings that its picture shows as not placed.
  uint64_t unplaced = 0;
};

// From here on, what a file prints goes into outcome, until
// EndGatheringOutcome.
void GatherOutcome(FileOutcome& outcome);
void EndGatheringOutcome();

// Adds text to the console line of the file being converted, each
// character as the byte of its code.
void AddToConsoleLine(const wxString& text);

// Ends the console line of the file being converted with " Out of memory!".
void EndConsoleLineOutOfMemory();

// Records in the outcome of the file being converted where and why its
// content failed it.
void RecordFailure(size_t line, const std::string& reason);

// Records in the outcome of the file being converted its document's path
// and bytes.
void RecordDocument(const std::string& path, uint64_t bytes);

// Records in the outcome of the file being converted what its document
// holds.
void RecordDocumentCounts(const DocumentCounts& counts);

// Records in the outcome of the file being converted how many drawings its
// picture could not place.
void RecordUnplacedDrawings(uint64_t count);

// The system calls through which the console is waited for and written;
// a test replaces one to make it fail or to send a signal as it is made.
struct ConsoleCalls {
  int (*ppoll)(pollfd* descriptors, nfds_t count, const timespec* timeout,
               const sigset_t* mask);
  ssize_t (*write)(int descriptor, const void* bytes, size_t count);
};

extern ConsoleCalls consoleCalls;

// Writes bytes onto descriptor, standard output or standard error, in one
// write where the console takes them so. The console is waited for until
// it takes bytes; an ending signal cuts the wait or the write short, and
// once one is recorded the console is not waited for at all. From the
// first write so cut short on, the console is given nothing more: its
// reader does not read. False when a write failed, which is remembered
// for standard output.
bool WriteConsoleBytes(int descriptor, const std::string& bytes);

// True once a write onto standard output failed.
bool ConsoleWriteFailed();

// Prints an outcome: its standard error, then its console line unless
// quiet (-q) is set and the file was written, on standard output or, for
// consoleOnStandardError, on standard error; each through
// WriteConsoleBytes.
void PrintOutcome(const FileOutcome& outcome, bool quiet);

// The console line of an outcome, as it is printed when it is; empty for a
// file that has none.
std::string ConsoleLine(const FileOutcome& outcome);

// Writes text to standard output at once.
void WriteStandardOutput(const wxString& text);

// Writes text to standard error, or into the outcome being gathered.
void WriteStandardError(const wxString& text);

// Sends the library's log to standard error, or into the outcome being
// gathered, without time stamps.
void InstallConsoleLog();

// The system call through which a closed standard descriptor is opened
// again; a test replaces it to make it fail.
extern int (*openStandardDescriptor)(const char* path, int flags);

// Opens each of the standard descriptors 0, 1 and 2 that is closed on
// /dev/null for reading only, before anything else takes its number: a
// closed console then fails every write, as an unwritable one does. False
// when one could not be opened.
bool OpenClosedStandardDescriptors();

#endif  // NEK2TRAVIX_DRIVER_CONSOLE_H_
