// The inputs of a run as the file system knows them: the device and inode
// of every input file and of the list of --files-from, so that no output
// of the run takes the place of one.
#ifndef NEK2TRAVIX_PLACES_INPUT_IDENTITIES_H_
#define NEK2TRAVIX_PLACES_INPUT_IDENTITIES_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "options/run_options.h"
#include "places/run_input.h"

// The system call through which the identities of inputs, and of files
// that may be inputs, are looked up; a test replaces it.
extern int (*inputIdentityStatus)(int directory, const char* name, struct stat* status,
                                  int flags);

// Fills inputIdentities from the inputs that existed when they were
// described, and the list that options name.
void RecordInputIdentities(const RunOptions& options, const std::vector<RunInput>& inputs);

// True when the file that name names in directory (AT_FDCWD: the working
// directory), not following a final link, is one of the inputs or the list.
bool IsInputFile(int directory, const std::string& name);

#endif  // NEK2TRAVIX_PLACES_INPUT_IDENTITIES_H_
