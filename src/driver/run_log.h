// The record of a run: how many of its files ended in each status and how
// long it has taken, and the log that --log asks for, a JSON object on a
// line of its own for each file, in the order of the files, written as the
// file's lines are printed, and one for the whole run at its end.
#ifndef NEK2TRAVIX_DRIVER_RUN_LOG_H_
#define NEK2TRAVIX_DRIVER_RUN_LOG_H_

#include <sys/types.h>

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "driver/console.h"

struct RunOptions;

// The system calls through which the log is opened, or its descriptor
// duplicated, written and closed; a test replaces one to make it fail.
struct RunLogCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*duplicate)(int descriptor);
  ssize_t (*write)(int descriptor, const void* bytes, size_t size);
  int (*close)(int descriptor);
};

extern RunLogCalls runLogCalls;

// How many files of the run have been printed, in all and by status.
struct RunTally {
  uint64_t files = 0;
  uint64_t written = 0;
  uint64_t failed = 0;
  uint64_t upToDate = 0;
  uint64_t checked = 0;
};

extern RunTally runTally;

// Empties the tally and starts the clock of the run.
void StartRunTally();

// The seconds since StartRunTally.
double SecondsOfRun();

// The tally as one line for a person to read.
std::string TallyText(const RunTally& tally, double seconds);

// Opens the log at path: a regular file emptied, made where there is
// none; a device or FIFO as it is; a path that names a descriptor, such as
// /dev/stdout or /dev/fd/3, as a duplicate of that descriptor, which
// shares its offset. A log that cannot be opened is said on standard
// error; the run goes on without it, and EndRunLog fails.
void OpenRunLog(const std::string& path);

// Prints the outcome of the file named, counts it in the tally and, when
// a log is open, writes its line there. An ending signal that cuts the
// printing short leaves the log line to be written, so that a file whose
// lines were begun is in the log when the run dies of the signal. A log
// that cannot be written is said on standard error once and written no
// more.
void PrintAndRecordOutcome(const RunOptions& options, const wxString& name,
                           const FileOutcome& outcome);

// Writes the summary line into the log, if one is open, and closes it.
// False when a log was asked for and could not be opened, written or
// closed.
bool EndRunLog();

// The console line of the file named after its quoted base name and its
// blank; for a file that has no console line, the last line of its
// standard error.
std::string OutcomeMessage(const wxString& name, const FileOutcome& outcome);

// The log's line for a file and for the whole run, without the line end.
std::string FileLogLine(const RunOptions& options, const wxString& name,
                        const FileOutcome& outcome);
std::string SummaryLogLine(const RunTally& tally, double seconds);

#endif  // NEK2TRAVIX_DRIVER_RUN_LOG_H_
