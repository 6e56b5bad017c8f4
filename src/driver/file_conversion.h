// One file of the batch: opened as a text file, a pipe or FIFO as well,
// and converted, with what it prints gathered into its outcome.
#ifndef NEK2TRAVIX_DRIVER_FILE_CONVERSION_H_
#define NEK2TRAVIX_DRIVER_FILE_CONVERSION_H_

#include <wx/string.h>
#include <wx/textfile.h>

#include "driver/console.h"

// The opened input file, reused for every file of the batch.
extern wxTextFile inputText;

// Converts one file; what it printed and whether it was written.
FileOutcome ConvertInputFile(const wxString& name);

#endif  // NEK2TRAVIX_DRIVER_FILE_CONVERSION_H_
