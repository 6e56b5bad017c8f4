// The earlier log at the path of --log, read before the log empties it: a
// line at a time, keeping of each file's line only what a rerun takes from
// it, and what it said of a file that a rerun finds up to date.
#ifndef NEK2TRAVIX_RECORDS_EARLIER_LOG_H_
#define NEK2TRAVIX_RECORDS_EARLIER_LOG_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "records/console.h"

// The system calls through which the earlier log is looked at, opened,
// read and closed; a test replaces one to make it fail.
struct EarlierLogCalls {
  int (*status)(const char* path, struct stat* status);
  int (*open)(const char* path, int flags);
  int (*descriptorStatus)(int descriptor, struct stat* status);
  ssize_t (*read)(int descriptor, void* bytes, size_t size);
  int (*close)(int descriptor);
};

extern EarlierLogCalls earlierLogCalls;

// Reads the regular file at path, if there is one, line by line, for
// TakeEarlierRecord, forgetting what an earlier call read: each line that
// is a JSON object no deeper than a file's line is used, others passed
// over; one that cannot be read, or has lines of which none is such, is
// said on standard error and none of it used.
void ReadEarlierLog(const std::string& path);

// Gives the outcome of a file up to date, named input (its bytes), its
// counts, its document's bytes and its unplaced drawings from the last
// line of the earlier log for a file that did not fail with that input,
// output, input_bytes and input_mtime_ns, when that line has counts; else
// leaves it as it is.
void TakeEarlierRecord(const std::string& input, FileOutcome& outcome);

#endif  // NEK2TRAVIX_RECORDS_EARLIER_LOG_H_
