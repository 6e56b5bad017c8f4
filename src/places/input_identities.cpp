#include "places/input_identities.h"

#include <fcntl.h>

#include <vector>

#include "readers/file_names.h"

std::set<std::pair<dev_t, ino_t>> inputIdentities;
int (*inputIdentityStatus)(int directory, const char* name, struct stat* status,
                           int flags) = fstatat;

void RecordInputIdentities(const RunOptions& options, const wxArrayString& files) {
  inputIdentities.clear();
  std::vector<std::string> paths;
  for (const wxString& name : files) paths.push_back(NameBytes(name));
  if (options.listGiven && options.listPath != "-") paths.push_back(options.listPath);
  for (const std::string& path : paths) {
    struct stat file;
    if (inputIdentityStatus(AT_FDCWD, path.c_str(), &file, 0) == 0)
      inputIdentities.insert({file.st_dev, file.st_ino});
  }
}

bool IsInputFile(int directory, const std::string& name) {
  struct stat file;
  return inputIdentityStatus(directory, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 &&
         inputIdentities.count({file.st_dev, file.st_ino}) != 0;
}
