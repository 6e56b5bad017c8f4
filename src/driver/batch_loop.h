// The entry routine: library start-up, the reading of the command line, the
// XML engine's start, the loop that converts the listed files one after
// another or hands them to worker processes, and the end of the run.
#ifndef NEK2TRAVIX_DRIVER_BATCH_LOOP_H_
#define NEK2TRAVIX_DRIVER_BATCH_LOOP_H_

#include <vector>

#include "places/run_input.h"

struct RunOptions;

// Runs the whole program on the process arguments; returns the exit status.
int RunConverter(int argc, char** argv);

// The start of a run, before its command line is read: the library, with
// file names taken as bytes and its log on the console, and the file
// creation mask. False, said on standard error, when the library could not
// start.
bool StartUp();

// Starts the XML engine; false, said on standard error, when it could not
// start.
bool StartXmlEngine();

// Converts every one of inputs in this process as options ask; true
// when each one was written. The memory there is is measured once, at the
// start: a file whose estimate is above it gets a warning. An ending
// signal ends the process at the next point that acts on it: the file
// being converted gets no line and leaves no file, one put in place is
// printed and logged first, and the page, when asked for, lists the files
// that had ended.
bool ConvertInputFiles(const RunOptions& options, const std::vector<RunInput>& inputs);

#endif  // NEK2TRAVIX_DRIVER_BATCH_LOOP_H_
