// Converting the files of inputFiles in worker processes, several at a
// time. Each worker is a copy of this process that converts the files it
// is handed, one after another, and reports for each whether it was
// written and what it printed; those reports are printed in the order of
// the files as soon as all before them are, so that the console shows what
// a run in one process shows.
#ifndef NEK2TRAVIX_DRIVER_PARALLEL_JOBS_H_
#define NEK2TRAVIX_DRIVER_PARALLEL_JOBS_H_

#include <cstddef>

// The number of workers for fileCount files: jobCount, 0 taken for the
// processors this process may run on, and no more than there are files.
size_t JobsToRun(size_t fileCount);

// Converts every name of inputFiles with up to jobs workers at a time;
// true when each one was written. No output replaces an input file. A
// signal that ends the run ends the workers first, and each removes its
// temporary file.
bool ConvertInputFilesInJobs(size_t jobs);

#endif  // NEK2TRAVIX_DRIVER_PARALLEL_JOBS_H_
