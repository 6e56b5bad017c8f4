/*
 * Keeps the words and keys of the statuses, and counts files by status, with the value of the
 * FileStatus as the index into both arrays.
 */
#include "report/run_summary.h"

// The entries must stand in the order of the enumeration: kUpToDate is 2 and finds "up to date" at
// index 2.
const StatusName kStatusNames[kFileStatuses] = {
    {"written", "written"},
    {"failed", "failed"},
    {"up to date", "up_to_date"},
    {"checked", "checked"},
};

const char* StatusText(FileStatus status) {
  return kStatusNames[static_cast<size_t>(status)].words;
}

void CountFile(RunSummary& summary, FileStatus status) {
  ++summary.files;
  ++summary.byStatus[static_cast<size_t>(status)];
}

uint64_t FilesIn(const RunSummary& summary, FileStatus status) {
  return summary.byStatus[static_cast<size_t>(status)];
}
