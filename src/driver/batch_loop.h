// The entry routine: library start-up, the command line, the XML engine,
// and the loop that converts the listed files one after another.
#ifndef NEK2TRAVIX_DRIVER_BATCH_LOOP_H_
#define NEK2TRAVIX_DRIVER_BATCH_LOOP_H_

#include <wx/textfile.h>

// The opened input file, reused for every file of the batch.
extern wxTextFile inputText;

enum ExitStatus {
  kExitConverted = 0,
  kExitFileFailed = 1,
  kExitUsage = 2,
};

// Runs the whole program on the process arguments; returns the exit status.
int RunConverter(int argc, char** argv);

// Converts every name of inputFiles; true when each one was written.
bool ConvertInputFiles();

// Converts one file and prints its console line; true when it was written.
bool ConvertAndReportFile(const wxString& name);

#endif  // NEK2TRAVIX_DRIVER_BATCH_LOOP_H_
