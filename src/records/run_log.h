// The record of a run: the summary of its files printed so far, and the log
// that --log asks for, a JSON object on a line of its own for each file, in the
// order of the files, written as the file's lines are printed, and one for the
// whole run at its end; texts as UTF-8, with the bytes of one that is none in
// hex beside it. The earlier log at its path is read by records/earlier_log.
#ifndef NEK2TRAVIX_RECORDS_RUN_LOG_H_
#define NEK2TRAVIX_RECORDS_RUN_LOG_H_

#include <sys/types.h>

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "places/run_input.h"
#include "records/console.h"
#include "report/run_summary.h"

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
extern RunSummary runSummary;

// Empties the summary and starts the clock of the run.
void StartRunSummary();

// The seconds since StartRunSummary.
double SecondsOfRun();

// The summary with the seconds the run has taken so far.
RunSummary SummaryOfRun();

// The summary as one line for a person to read.
std::string SummaryText(const RunSummary& summary);

// Opens the log at path: a regular file emptied, made where there is
// none; a device or FIFO as it is; a path that names a descriptor, such as
// /dev/stdout or /dev/fd/3, as a duplicate of that descriptor, which
// shares its offset. A log that cannot be opened is said on standard
// error; the run goes on without it, and EndRunLog fails. A regular file
// there is read first, by ReadEarlierLog, and replaced all the same.
void OpenRunLog(const std::string& path);

// Prints the outcome of input, counts it in the summary and, when
// a log is open, writes its line there. An ending signal that cuts the
// printing short leaves the log line to be written, so that a file whose
// lines were begun is in the log when the run dies of the signal. A log
// that cannot be written is said on standard error once and written no
// more.
void PrintAndRecordOutcome(const RunOptions& options, const RunInput& input,
                           const FileOutcome& outcome);

// Writes the summary line into the log, if one is open, and closes it.
// False when a log was asked for and could not be opened, written or
// closed.
bool EndRunLog();

// What the console line of a file says after its name; for a file that
// has no console line, the last line standard error says of it.
std::string MessageOf(const FileOutcome& outcome);

// The log's line for a file and for the whole run, without the line end.
std::string FileLogLine(const RunOptions& options, const wxString& name,
                        const FileOutcome& outcome);
std::string SummaryLogLine(const RunSummary& summary);

#endif  // NEK2TRAVIX_RECORDS_RUN_LOG_H_
