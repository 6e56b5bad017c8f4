// Look-ups in which one file, the twin, has the inode number of another,
// its model: on the model's device, as if they were one file, or on
// another device, as two files of two file systems may. Put in the place
// of a look-up seam, they show that files are told apart by device and
// inode together.
#ifndef NEK2TRAVIX_TESTS_SUPPORT_TWIN_FILES_H_
#define NEK2TRAVIX_TESTS_SUPPORT_TWIN_FILES_H_

#include <sys/stat.h>

#include <string>

enum class TwinDevice { kNone, kModels, kAnother };

// The twin and its model, each by a path that names it for the whole
// test; with kNone every file is looked up as it is.
struct TwinFiles {
  std::string twin;
  std::string model;
  TwinDevice device = TwinDevice::kNone;
};

extern TwinFiles twinFiles;

// fstatat and stat, but that the twin has the model's inode on the
// device that twinFiles names.
int TwinStatusAt(int directory, const char* name, struct stat* status, int flags);
int TwinStatus(const char* path, struct stat* status);

#endif  // NEK2TRAVIX_TESTS_SUPPORT_TWIN_FILES_H_
