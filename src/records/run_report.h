// The report page that --report asks for: a row for every file of the run
// as its outcome is printed, its paths shown relative to the deepest
// directory that holds every input and document of the run, with links to
// its input, document and picture relative to the page, and the page
// written when the run ends, or when a signal ends it
// with the files that had ended, replacing an earlier page only once
// complete; a page at a device or FIFO, or named by a descriptor such as
// /dev/stdout, is written into it as it is.
#ifndef NEK2TRAVIX_RECORDS_RUN_REPORT_H_
#define NEK2TRAVIX_RECORDS_RUN_REPORT_H_

#include <sys/stat.h>

#include <string>

#include <wx/string.h>

#include "places/run_input.h"
#include "records/console.h"
#include "report/report_page.h"
#include "report/run_summary.h"

struct RunOptions;

// The system calls through which the page's path is looked at, and a
// device or FIFO opened or a descriptor duplicated to write it into; a
// test replaces one to make it fail.
struct ReportCalls {
  int (*status)(const char* path, struct stat* status);
  int (*open)(const char* path, int flags);
  int (*duplicate)(int descriptor);
};

extern ReportCalls reportCalls;

// Starts gathering the rows of the report at path, which is checked now:
// when no page can be made or replaced there, which is said on standard
// error, the run goes on without it, and EndRunReport fails.
void StartRunReport(const std::string& path);

// The row of the file named, the run's name for it, as the page shows it.
ReportRow ReportRowOf(const RunOptions& options, const wxString& name,
                      const FileOutcome& outcome);

// Adds the row of input, when a report was started; the file read from
// standard input has no path.
void RecordInReport(const RunOptions& options, const RunInput& input, const FileOutcome& outcome);

// Writes the page of the run that summary counts when a report was
// started; endingSignal is the signal that ended the run before all its
// files had, 0 for none. False, said on standard error, when the page was
// asked for and could not be written.
bool EndRunReport(const RunSummary& summary, int endingSignal);

#endif  // NEK2TRAVIX_RECORDS_RUN_REPORT_H_
