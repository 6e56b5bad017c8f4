// The output step of a conversion: the built document written to standard
// output, or into its file with its picture beside it under --svg, or,
// under --check, each failure that writing them would meet found without
// writing; what became of it goes into the file's outcome.
#ifndef NEK2TRAVIX_DRIVER_DOCUMENT_OUTPUT_H_
#define NEK2TRAVIX_DRIVER_DOCUMENT_OUTPUT_H_

#include <string>

#include <wx/string.h>

#include "places/run_input.h"
#include "records/console.h"

struct RunOptions;

// Set while the file being converted has its document written to standard
// output, whole or not at all, instead of into a file.
extern bool documentOnStandardOutput;

// Why standard output may not take that document, which then fails
// unwritten, set with documentOnStandardOutput; empty when it may.
extern std::string standardOutputRefusal;

// The reason of an output that would replace an input file of the batch.
extern const char kReplacesInput[];

// Records in outcome that the document at path was not written, for
// reason, at failedPath: its console line and why, without a line on
// standard error.
void RecordUnwritten(FileOutcome& outcome, const std::string& path, const std::string& reason,
                     const std::string& failedPath);

// Writes the document built from input where options put it, or checks
// its place under --check, into outcome: its console line, what standard
// error says of it, its document's path and bytes and the drawings its
// picture could not place. True when the document was written, or would
// be.
bool PutNetDocument(const RunOptions& options, const RunInput& input, FileOutcome& outcome);

#endif  // NEK2TRAVIX_DRIVER_DOCUMENT_OUTPUT_H_
