// The conversion of one opened input file: the header test, the document
// and its skeleton, the walk that hands every section to its reader, and
// the writing of the finished document.
#ifndef NEK2TRAVIX_DRIVER_CONVERSION_RUN_H_
#define NEK2TRAVIX_DRIVER_CONVERSION_RUN_H_

#include <string>

#include <wx/textfile.h>

#include "records/console.h"
#include "readers/line_pattern.h"

struct RunOptions;

// Line 0 of a file that can be converted holds the header; a section opens
// on a line with its letter and the rest of the line after the brace.
extern const LinePattern headerPattern;
extern const LinePattern sectionPattern;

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

// Converts inputText, whose lines end with the sentinel lines, as options
// ask, into outcome: its console line, what standard error says of it, its
// document's path, counts and bytes. True when the output file was
// written.
bool ConversionRun(const RunOptions& options, wxTextFile& inputText, FileOutcome& outcome);

#endif  // NEK2TRAVIX_DRIVER_CONVERSION_RUN_H_
