// One file of the batch: opened as a text file, a pipe or FIFO as well,
// converted, and its console line printed once it has ended.
#ifndef NEK2TRAVIX_DRIVER_FILE_CONVERSION_H_
#define NEK2TRAVIX_DRIVER_FILE_CONVERSION_H_

#include <wx/string.h>
#include <wx/textfile.h>

// The opened input file, reused for every file of the batch.
extern wxTextFile inputText;

// Converts one file and prints its console line; true when it was written.
bool ConvertAndReportFile(const wxString& name);

#endif  // NEK2TRAVIX_DRIVER_FILE_CONVERSION_H_
