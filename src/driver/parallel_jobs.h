// Converting the files of inputFiles in worker processes, several at a
// time. Each worker is a copy of this process that converts the files it
// is handed, one after another, and sends the outcome of each back whole;
// the outcomes are printed in the order of the files as soon as all before
// them are, so that the console shows what a run in one process shows.
#ifndef NEK2TRAVIX_DRIVER_PARALLEL_JOBS_H_
#define NEK2TRAVIX_DRIVER_PARALLEL_JOBS_H_

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <string>

#include "driver/console.h"

// The system calls through which workers are started, fed, heard and
// reaped; a test replaces one to make it fail or to change how it behaves.
struct WorkerCalls {
  pid_t (*fork)();
  int (*socketpair)(int domain, int type, int protocol, int ends[2]);
  int (*duplicate)(int descriptor, int toDescriptor);
  int (*closeRange)(unsigned first, unsigned last, int flags);
  ssize_t (*send)(int socket, const void* bytes, size_t size, int flags);
  ssize_t (*receive)(int socket, void* bytes, size_t size, int flags);
  int (*ppoll)(pollfd* descriptors, nfds_t count, const timespec* timeout,
               const sigset_t* mask);
  pid_t (*waitpid)(pid_t pid, int* status, int options);
};

extern WorkerCalls workerCalls;

// The number of workers for fileCount files: jobCount, 0 taken for the
// processors this process may use, and no more than there are files.
size_t JobsToRun(size_t fileCount);

// Converts every name of inputFiles with up to jobs workers at a time;
// true when each one was written. A file whose name is the output of an
// earlier file, or whose output is an earlier file, or that was named
// before, starts only after that earlier file has ended. When no worker
// can be started or handed a file, the files left are converted in this
// process. A file starts only when its estimated peak memory fits into
// what was there when memory was last measured (at the start and as each
// file ends) less the estimates of the files running; one held back lets
// later files start, and a file always starts when none is running. An
// ending signal stops every worker and prints the outcome of every file
// that had ended before the process dies of it.
bool ConvertInputFilesInJobs(size_t jobs);

// What a worker sends on its channel for a file: the path of a named
// temporary file it writes, as it names it from the working directory the
// two share, ahead of the outcome, so that this process removes the file
// should the worker die before it could; then the outcome.
struct WorkerMessage {
  enum class Kind { kTemporaryFile, kOutcome };
  Kind kind = Kind::kOutcome;
  std::string temporaryFile;
  FileOutcome outcome;
};

// The bytes of each message, and their reading: kNotWhole while received
// does not yet begin with a whole message; a whole one is taken off its
// front, kBroken when it is not a message a worker sends, which makes the
// worker one that cannot be used.
enum class MessageTaking { kWhole, kNotWhole, kBroken };
std::string TemporaryFileMessage(const std::string& path);
std::string OutcomeMessage(const FileOutcome& outcome);
MessageTaking TakeWorkerMessage(std::string& received, WorkerMessage& message);

#endif  // NEK2TRAVIX_DRIVER_PARALLEL_JOBS_H_
