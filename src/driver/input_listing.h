// What --list prints: a line for each input of the batch, in order, with
// the document that a run would write for it, found by the walk and by
// the names alone; no input is opened or read.
#ifndef NEK2TRAVIX_DRIVER_INPUT_LISTING_H_
#define NEK2TRAVIX_DRIVER_INPUT_LISTING_H_

#include <string>
#include <vector>

#include "places/run_input.h"

struct RunOptions;

// The line of --list for input: "NAME -> DOCUMENT", the names as the
// bytes they are; "stdin -> stdout" for standard input, and "NAME ->
// stdout" for a FILE read as it is; " (up to date)" after a document that
// -u passes over. False when the
// document cannot be named, the line then holding the path it is named by
// under the output directory, and complaint the line for standard error
// that a run would give, "nek2travix: DOCUMENT: REASON".
bool ListingLine(const RunOptions& options, const RunInput& input, std::string& line,
                 std::string& complaint);

// Prints the line of every one of inputs on standard output, looking
// at the files and documents only as far as -u needs to. False when a
// document could not be named, which is said on standard error.
bool ListInputs(const RunOptions& options, const std::vector<RunInput>& inputs);

#endif  // NEK2TRAVIX_DRIVER_INPUT_LISTING_H_
