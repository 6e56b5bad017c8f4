// The conversion of one opened input file: the header test, the input's
// encoding, the document and its skeleton, the walk that hands every
// section to its reader, and the hand-over of the finished document to the
// output step; memory running out fails the file alone.
#ifndef NEK2TRAVIX_DRIVER_CONVERSION_RUN_H_
#define NEK2TRAVIX_DRIVER_CONVERSION_RUN_H_

#include <string>

#include <wx/textfile.h>

#include "places/run_input.h"
#include "readers/line_pattern.h"
#include "records/console.h"

struct RunOptions;

// Line 0 of a file that can be converted holds the header; a section opens
// on a line with its letter and the rest of the line after the brace.
extern const LinePattern headerPattern;
extern const LinePattern sectionPattern;

// Converts inputText, the text of input whose lines end with the sentinel
// lines, as options ask, into outcome: its console line, what standard
// error says of it, its document's path, counts and bytes. True when the
// output file was written.
bool ConversionRun(const RunOptions& options, const RunInput& input, wxTextFile& inputText,
                   FileOutcome& outcome);

#endif  // NEK2TRAVIX_DRIVER_CONVERSION_RUN_H_
