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
#include <cstdint>
#include <string>
#include <vector>

#include "records/console.h"
#include "records/worker_record.h"

struct RunOptions;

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

// The number of workers for fileCount files: options.jobCount, 0 taken for
// the processors this process may use, and no more than there are files.
size_t JobsToRun(const RunOptions& options, size_t fileCount);

// Converts every name of inputFiles with up to jobs workers at a time;
// true when each one was written. A file whose name is the output of an
// earlier file, or whose output is an earlier file, or that was named
// before, starts only after that earlier file has ended. When no worker
// can be started or handed a file, the files left are converted in this
// process. A file starts only when its estimated peak memory, from its
// size until its worker has read it and told a closer one, fits beside the
// files running (FitsBesideRunningFiles) into the memory measured as the
// files are handed out; one held back lets later files start, and a file
// always starts when none is running. A file whose estimate from its size
// is above the memory there was at the start gets the warning that a run
// in one process gives it. An
// ending signal stops every worker and prints the outcome of every file
// that had ended before the process dies of it. Each worker converts as
// options ask.
bool ConvertInputFilesInJobs(const RunOptions& options, size_t jobs);

// A file being converted: its estimated peak and what its worker holds
// already.
struct RunningFileMemory {
  uint64_t estimate;
  uint64_t resident;
};

// Whether a file of estimate fits into available beside the files running,
// each of which may still take its estimate less what its worker holds,
// never less than nothing: the memory available was measured with what
// they hold already taken.
bool FitsBesideRunningFiles(uint64_t estimate, uint64_t available,
                            const std::vector<RunningFileMemory>& running);

#endif  // NEK2TRAVIX_DRIVER_PARALLEL_JOBS_H_
