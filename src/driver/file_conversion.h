// One file of the batch: opened once, a pipe or FIFO as well, read through
// that one descriptor and converted into its outcome; or, when the output
// directory can take no document, failed unread.
#ifndef NEK2TRAVIX_DRIVER_FILE_CONVERSION_H_
#define NEK2TRAVIX_DRIVER_FILE_CONVERSION_H_

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/textfile.h>

#include "places/run_input.h"
#include "records/console.h"

struct RunOptions;

// The system calls through which an input is opened, standard input taken
// as one, looked at, read and waited for, and the name of one that cannot
// be opened looked up; a test replaces one to make it fail.
struct InputCalls {
  int (*open)(const char* path, int flags);
  int (*fstat)(int descriptor, struct stat* file);
  int (*stat)(const char* path, struct stat* file);
  int (*duplicate)(int descriptor);
  ssize_t (*read)(int descriptor, void* bytes, size_t size);
  int (*poll)(pollfd* descriptors, nfds_t count, int timeout);
};

extern InputCalls inputCalls;

// Called, when set, once a file has been read whole and before its
// document is built, with the run's options and the file's lines: the
// first fileLines of text.
extern void (*inputReadHook)(const RunOptions& options, const wxTextFile& text,
                             size_t fileLines);

// True when path, a FILE named as it is and which file describes, is read
// as standard input is, its document going to standard output: a character
// device, or the very file that standard input is open on named below /dev
// (/dev/stdin, /dev/fd/0); a link elsewhere to /dev/stdin has a directory
// to take a document.
bool IsLikeStandardInput(const std::string& path, const struct stat& file);

// Looks, before the batch is converted, at whether the output directory
// of -o can take documents. When it cannot and one of inputs, not up to
// date under -u, would have its document there, that is said once
// on standard error, and from then on each such file fails at once,
// unread, with its console line alone.
void CheckOutputTree(const RunOptions& options, const std::vector<RunInput>& inputs);

// Converts one input: what it printed, whether it was written, how many
// bytes it read, what its document holds and how long it took. A file
// that a pattern found is opened without waiting for a writer and taken
// only while it is still a regular file; one named as it is may be a FIFO
// or a pipe, read once its writer comes. Every file is read until it ends,
// however its bytes come; one whose reading fails fails as one that
// cannot be opened. Standard input ('-') and a character device named as
// FILE have their document written to standard output and their console
// line to standard error; standard input is shown by its shownName. The
// options are those of the run.
FileOutcome ConvertInputFile(const RunOptions& options, const RunInput& input);

// The peak memory that converting input may take, from its size and
// whether a picture is drawn; a file that is not a regular one counts as
// empty.
uint64_t EstimatedMemoryOfInput(const RunOptions& options, const RunInput& input);

// The warning on standard error for a file whose conversion may need more
// memory than there is, which it is converted with all the same; a line
// with no text when estimate fits into available.
ErrorLine MemoryWarning(const wxString& name, uint64_t estimate, uint64_t available);

// Puts warning, when there is one, first among the lines of a file that
// was converted; a file up to date or left unread gets none.
void PutMemoryWarningFirst(FileOutcome& outcome, const ErrorLine& warning);

#endif  // NEK2TRAVIX_DRIVER_FILE_CONVERSION_H_
