// One file of the batch: opened as a text file, a pipe or FIFO as well,
// and converted, with what it prints gathered into its outcome.
#ifndef NEK2TRAVIX_DRIVER_FILE_CONVERSION_H_
#define NEK2TRAVIX_DRIVER_FILE_CONVERSION_H_

#include <cstdint>
#include <string>

#include <wx/string.h>
#include <wx/textfile.h>

#include "driver/console.h"

// The opened input file, reused for every file of the batch.
extern wxTextFile inputText;

// Converts one file: what it printed, whether it was written, how many
// bytes it read, what its document holds and how long it took.
FileOutcome ConvertInputFile(const wxString& name);

// The peak memory that converting the file named may take, from its size;
// a file that is not a regular one counts as empty.
uint64_t EstimatedMemoryOfInput(const wxString& name);

// The line on standard error for a file whose conversion may need more
// memory than there is, which it is converted with all the same; empty
// when estimate fits into available.
std::string MemoryWarning(const wxString& name, uint64_t estimate, uint64_t available);

#endif  // NEK2TRAVIX_DRIVER_FILE_CONVERSION_H_
