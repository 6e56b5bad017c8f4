// How each file of a run ended, and the run as a whole: how many of its
// files ended in each status, how long it took and what ended it early.
// The statuses are listed here once, with their words and their keys, for
// every place that counts them.
#ifndef NEK2TRAVIX_REPORT_RUN_SUMMARY_H_
#define NEK2TRAVIX_REPORT_RUN_SUMMARY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What became of a file: its document written, the file failed, or,
// when the run asks for it, the file found up to date or only checked.
enum class FileStatus { kWritten, kFailed, kUpToDate, kChecked };

constexpr size_t kFileStatuses = 4;

// Each status, in the order of the enumeration and of every list of the
// counts: its words ("up to date") and its key in a log ("up_to_date").
struct StatusName {
  const char* words;
  const char* key;
};

extern const StatusName kStatusNames[kFileStatuses];

// "written", "failed", "up to date" or "checked".
const char* StatusText(FileStatus status);

// What the documents of a run's files hold, summed over the files whose
// counts are known.
struct HeldTotals {
  uint64_t places = 0;
  uint64_t transitions = 0;
  uint64_t coarsePlaces = 0;
  uint64_t coarseTransitions = 0;
  uint64_t arcs = 0;
  uint64_t comments = 0;
};

// The run as a whole: how many files have ended, in all and in each
// status, and the seconds it has taken. endedBy, when not empty, says what
// ended the run before every file had. held sums what their documents
// hold; warnings are those of the walk of the patterns, each the text
// after "nek2travix: ".
struct RunSummary {
  uint64_t files = 0;
  uint64_t byStatus[kFileStatuses] = {};
  double seconds = 0;
  std::u16string endedBy;
  HeldTotals held;
  std::vector<std::string> warnings;
};

// Counts one more file, which ended in status.
void CountFile(RunSummary& summary, FileStatus status);

// The files of summary that ended in status.
uint64_t FilesIn(const RunSummary& summary, FileStatus status);

#endif  // NEK2TRAVIX_REPORT_RUN_SUMMARY_H_
