/*
 * Looks files up for real, then rewrites the device and inode of the twin alone.
 */
#include "support/twin_files.h"

#include <fcntl.h>

TwinFiles twinFiles;

int TwinStatusAt(int directory, const char* name, struct stat* status, int flags) {
  if (fstatat(directory, name, status, flags) != 0) return -1;
  struct stat twin;
  struct stat model;
  // Matching by real device and inode, not by name, also catches the twin's hard links; when
  // either path fails to resolve, the status stays as found.
  if (twinFiles.device == TwinDevice::kNone || stat(twinFiles.twin.c_str(), &twin) != 0 ||
      stat(twinFiles.model.c_str(), &model) != 0 || status->st_dev != twin.st_dev ||
      status->st_ino != twin.st_ino)
    return 0;
  status->st_ino = model.st_ino;
  status->st_dev = model.st_dev + (twinFiles.device == TwinDevice::kAnother ? 1 : 0);
  return 0;
}

int TwinStatus(const char* path, struct stat* status) {
  return TwinStatusAt(AT_FDCWD, path, status, 0);
}
