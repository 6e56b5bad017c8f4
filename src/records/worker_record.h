// The record of a file that a worker sends to the process that runs it:
// the peak expected of a file it has read, the named temporary file it is
// about to write, and the outcome of the file it has converted, each made
// and read whole.
#ifndef NEK2TRAVIX_RECORDS_WORKER_RECORD_H_
#define NEK2TRAVIX_RECORDS_WORKER_RECORD_H_

#include <cstdint>
#include <string>

#include "records/console.h"

// What a worker sends on its channel for a file: once it has read the
// file, the peak expected from its lines; the path of a named temporary
// file it writes, as it names it from the working directory the two
// share, ahead of the outcome, so that this process removes the file
// should the worker die before it could; then the outcome.
struct WorkerMessage {
  enum class Kind { kEstimate, kTemporaryFile, kOutcome };
  Kind kind = Kind::kOutcome;
  uint64_t memoryEstimate = 0;
  std::string temporaryFile;
  FileOutcome outcome;
};

// The bytes of each message, and their reading: kNotWhole while received
// does not yet begin with a whole message; a whole one is taken off its
// front, kBroken when it is not a message a worker sends, which makes the
// worker one that cannot be used.
enum class MessageTaking { kWhole, kNotWhole, kBroken };
std::string EstimateMessage(uint64_t bytes);
std::string TemporaryFileMessage(const std::string& path);
std::string OutcomeMessage(const FileOutcome& outcome);
MessageTaking TakeWorkerMessage(std::string& received, WorkerMessage& message);

#endif  // NEK2TRAVIX_RECORDS_WORKER_RECORD_H_
