// The batch of -j: which input goes to which worker and when
// (the files a file must follow, and the memory the files running leave),
// what each worker converts, the outcomes printed in the order of the
// files as soon as all before them are, so that the console shows what a
// run in one process shows, the end of the batch on an ending signal, and
// the files converted in this process once no worker can be used. The
// worker processes themselves are jobs/workers'.
#ifndef NEK2TRAVIX_DRIVER_PARALLEL_JOBS_H_
#define NEK2TRAVIX_DRIVER_PARALLEL_JOBS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "places/run_input.h"

struct RunOptions;

// The number of workers for fileCount files: options.jobCount, 0 taken for
// the processors this process may use, and no more than there are files.
size_t JobsToRun(const RunOptions& options, size_t fileCount);

// Converts every one of inputs with up to jobs workers at a time;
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
bool ConvertInputFilesInJobs(const RunOptions& options, const std::vector<RunInput>& inputs,
                             size_t jobs);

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
