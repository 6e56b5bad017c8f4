// The console and a file's outcome: the facts of what became of each file
// of the batch, printed whole when it has ended; the library's log on
// standard error; names written as the bytes they were given.
#ifndef NEK2TRAVIX_RECORDS_CONSOLE_H_
#define NEK2TRAVIX_RECORDS_CONSOLE_H_

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "report/run_summary.h"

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

// The key that names each count in a file's line of the log.
struct CountKey {
  const char* key;
  uint64_t DocumentCounts::*count;
};

inline constexpr CountKey kCountKeys[] = {
    {"places", &DocumentCounts::places},
    {"transitions", &DocumentCounts::transitions},
    {"coarse_places", &DocumentCounts::coarsePlaces},
    {"coarse_transitions", &DocumentCounts::coarseTransitions},
    {"arcs", &DocumentCounts::arcs},
    {"comments", &DocumentCounts::comments},
    {"graphics", &DocumentCounts::graphics},
};

// A line that standard error says of a file, without its end. A warning
// leaves its lead "nek2travix: PATH: " and then its text; warningAt is
// where that text begins, 0 for a line that is no warning.
struct ErrorLine {
  std::string text;
  size_t warningAt = 0;
};

bool operator==(const ErrorLine& one, const ErrorLine& other);

// What became of one file, as facts, from which its console line, its
// lines on standard error, its line in the log, its row in the report and
// the record a worker sends are each made.
// The console line is consoleName quoted, then message ("-> 'net.nek.tvnek'",
// "error in line 4.", "Out of memory!", which takes no memory to say); a
// file without a message, one not opened, has no console line. A file
// whose content failed it has the line of the failure (from 1; 0 when it
// is in no line) and its reason, and failureLineText the text of that
// line as UTF-8 (its first 200 characters as decoded, each control
// character as \xHH; none for a failure in no line of the file); one whose document or picture could not
// be written has that file's path in failedPath and the system's reason
// in failureReason, or, when it was unread because the output directory
// can take no document, that directory and why; unread is then set; a file
// whose worker ended without its outcome has that in failureReason, as
// does one that could not be opened or read, with the system's reason.
// errorLines is what standard error says of the file, in order: the
// warnings, the library's messages, and why the file failed.
// outputPath is the document's path as written, or as it would be, empty
// for a file that got no document name (one not opened, or whose content
// failed it); outputBytes the bytes passed to the document's file (up to
// the failure, for a write that failed) or counted by --check, 0 for a
// file up to date; inputBytes the size of the input file as it was
// opened, 0 for a pipe, which has none, and for a file not opened;
// inputModified the modification time of a regular input as it was
// opened or found up to date, in nanoseconds since the epoch. A file up to
// date knows its counts and outputBytes only from an earlier log.
// consoleOnStandardError is set for a file whose document went to standard
// output, which then holds nothing else. unplaced is how many drawings its
// picture shows as not placed, none for a file whose picture was not drawn
// in this run. notDatedBack is set for a file whose document was written
// but, its input having changed meanwhile, could not be dated back.
struct FileOutcome {
  FileStatus status = FileStatus::kFailed;
  std::string consoleName;
  std::string message;
  bool consoleOnStandardError = false;
  size_t failureLine = 0;
  std::string failureReason;
  std::string failedPath;
  std::vector<ErrorLine> errorLines;
  std::string outputPath;
  DocumentCounts counts;
  uint64_t inputBytes = 0;
  std::optional<int64_t> inputModified;
  uint64_t outputBytes = 0;
  double seconds = 0;
  std::optional<uint64_t> unplaced;
  bool notDatedBack = false;
  bool unread = false;
  std::optional<std::string> failureLineText;
};

// Whether the file counts as written for the exit status: a file up to
// date or checked does; one whose document could not be dated back does
// not.
bool Written(const FileOutcome& outcome);

// Whether the outcome knows how many bytes its document holds: a file up
// to date does only with the counts that an earlier log gave it.
bool OutputBytesKnown(const FileOutcome& outcome);

// The text of a file name or message as the console prints it: each
// character as the byte of its code, or, for a text with a character
// beyond Latin-1, which only the library's own texts hold, as UTF-8.
std::string ConsoleBytes(const wxString& text);

// Adds line, without its end, to what standard error says of the file of
// outcome.
void SayOfFile(FileOutcome& outcome, const wxString& line);

// The warning about the file at path, "nek2travix: PATH: TEXT".
ErrorLine WarningLine(const wxString& path, const wxString& text);

// The text of a warning after its lead; empty for a line that is no
// warning.
std::string WarningText(const ErrorLine& line);

// While one lives, the library's log goes into the errorLines of outcome
// instead of to standard error: what the library says while a file is
// opened and read belongs with that file's lines, in their order.
class LibraryLogIntoOutcome {
 public:
  explicit LibraryLogIntoOutcome(FileOutcome& outcome);
  ~LibraryLogIntoOutcome();
  LibraryLogIntoOutcome(const LibraryLogIntoOutcome&) = delete;
  LibraryLogIntoOutcome& operator=(const LibraryLogIntoOutcome&) = delete;
};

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

// "N drawings could not be placed", "1 drawing" for one.
std::string UnplacedText(uint64_t unplaced);

// Prints an outcome: its lines on standard error, but for its warnings
// when quiet (-q) is set, then its console line unless quiet is set and
// the file was written, on standard output or, for
// consoleOnStandardError, on standard error; each through
// WriteConsoleBytes.
void PrintOutcome(const FileOutcome& outcome, bool quiet);

// The console line of an outcome, as it is printed when it is; empty for a
// file that has none.
std::string ConsoleLine(const FileOutcome& outcome);

// What standard error says of an outcome, as it is printed, quiet or not.
std::string StandardErrorText(const FileOutcome& outcome, bool quiet);

// Writes text to standard output at once.
void WriteStandardOutput(const wxString& text);

// Writes text to standard error at once.
void WriteStandardError(const wxString& text);

// The line standard error says of the file at path, without its end:
// "nek2travix: PATH: REASON", of the bytes given.
std::string PathLine(const std::string& path, const std::string& reason);

// Writes onto standard error the line of path with the system's reason
// for error.
void SayOfPath(const std::string& path, int error);

// Sends the library's log to standard error, or into the outcome of a
// LibraryLogIntoOutcome, without time stamps.
void InstallConsoleLog();

// The system call through which a closed standard descriptor is opened
// again; a test replaces it to make it fail.
extern int (*openStandardDescriptor)(const char* path, int flags);

// Opens each of the standard descriptors 0, 1 and 2 that is closed on
// /dev/null for reading only, before anything else takes its number: a
// closed console then fails every write, as an unwritable one does. False
// when one could not be opened.
bool OpenClosedStandardDescriptors();

#endif  // NEK2TRAVIX_RECORDS_CONSOLE_H_
