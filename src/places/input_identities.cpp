#include "places/input_identities.h"

#include <fcntl.h>

#include <set>
#include <utility>

namespace {

// The device and inode of every input file that exists, and of the list of
// --files-from, which counts as an input.
std::set<std::pair<dev_t, ino_t>> inputIdentities;

}  // namespace

int (*inputIdentityStatus)(int directory, const char* name, struct stat* status,
                           int flags) = fstatat;

void RecordInputIdentities(const RunOptions& options, const std::vector<RunInput>& inputs) {
  inputIdentities.clear();
  for (const RunInput& input : inputs)
    if (input.exists) inputIdentities.insert({input.device, input.inode});
  struct stat list;
  if (options.listGiven && options.listPath != "-" &&
      inputIdentityStatus(AT_FDCWD, options.listPath.c_str(), &list, 0) == 0)
    inputIdentities.insert({list.st_dev, list.st_ino});
}

bool IsInputFile(int directory, const std::string& name) {
  struct stat file;
  return inputIdentityStatus(directory, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 &&
         inputIdentities.count({file.st_dev, file.st_ino}) != 0;
}
