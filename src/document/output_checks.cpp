/*
 * Answers, before anything is written, whether an output could be created in its directory and
 * renamed over what already has its name. Names are resolved against the place's directory
 * descriptor, and the questions to the system go through the table outputCheckCalls, whose entries
 * can be replaced. The answers hold only for the moment of asking, so the later write can still
 * fail.
 */
#include "document/output_checks.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// openat is variadic, so it needs this wrapper to fit a table entry with fixed parameters;
// FileFlags does the same for ioctl.
int OpenExisting(int directory, const char* path, int flags) {
  return openat(directory, path, flags);
}

int FileFlags(int descriptor, int* flags) { return ioctl(descriptor, FS_IOC_GETFLAGS, flags); }

int Capabilities(cap_user_header_t header, cap_user_data_t data) {
  return static_cast<int>(syscall(SYS_capget, header, data));
}

}  // namespace

OutputCheckCalls outputCheckCalls = {faccessat, fstatat, OpenExisting, FileFlags, Capabilities};

OutputPlace PlaceOfPath(const std::string& path) { return {AT_FDCWD, path, path}; }

// "out/a" gives "out" and "a" gives ".". "/a" needs its own case, since the part before its slash
// is empty and names no directory.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Adding an entry takes both write and search permission on the directory. AT_EACCESS tests the
// effective ids, which are the ones that count when the file is created.
bool MayCreateOutputIn(const OutputPlace& place, int& error) {
  if (outputCheckCalls.access(place.directory, DirectoryOf(place.name).c_str(), W_OK | X_OK,
                              AT_EACCESS) == 0)
    return true;
  error = errno;
  return false;
}

namespace {

// The attribute flags of name in directory, opened with flags; none when
// it cannot be opened or its flags cannot be read.
int FileFlagsAt(int directory, const std::string& name, int flags) {
  // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOCTTY keeps a terminal from becoming
  // the controlling one.
  const int descriptor = outputCheckCalls.openExisting(
      directory, name.c_str(), flags | O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return 0;
  int fileFlags = 0;
  if (outputCheckCalls.fileFlags(descriptor, &fileFlags) != 0) fileFlags = 0;
  close(descriptor);
  return fileFlags;
}

// Whether the process may remove the files of others from a sticky
// directory: CAP_FOWNER. False when its capabilities cannot be read.
bool ActsForAnyOwner() {
  // Version 3 spreads the capability bits over several 32-bit elements, so CAP_TO_INDEX picks the
  // element and CAP_TO_MASK the bit. The 0 stands for the calling process.
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  return outputCheckCalls.capabilities(&header, data) == 0 &&
         (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// The refusal the rename over existing, in directory, would meet, in the
// order the system tests them; 0 for none.
int RenameRefusal(const OutputPlace& place, const struct stat& existing,
                  const struct stat& directory) {
  const std::string directoryName = DirectoryOf(place.name);
  const uid_t user = geteuid();
  // In a sticky directory only the owner of the file or of the directory may replace an entry,
  // unless the process holds CAP_FOWNER.
  if ((directory.st_mode & S_ISVTX) != 0 && existing.st_uid != user &&
      directory.st_uid != user && !ActsForAnyOwner())
    return EPERM;
  // An append-only directory accepts new entries but lets none be removed or replaced.
  if ((FileFlagsAt(place.directory, directoryName, O_DIRECTORY) & FS_APPEND_FL) != 0) return EPERM;
  if (S_ISREG(existing.st_mode) &&
      (FileFlagsAt(place.directory, place.name, O_NOFOLLOW) & (FS_IMMUTABLE_FL | FS_APPEND_FL)) !=
          0)
    return EPERM;
  // A differing device means something is mounted on the name itself, and a mount point cannot be
  // renamed over.
  if (existing.st_dev != directory.st_dev) return EBUSY;
  return 0;
}

}  // namespace

bool MayReplaceOutput(const OutputPlace& place, int& error) {
  struct stat existing;
  if (outputCheckCalls.status(place.directory, place.name.c_str(), &existing,
                              AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
    // With nothing there to replace, the answer is true while error still holds ENOENT, so callers
    // must go by the result.
    return error == ENOENT;
  }
  if (S_ISDIR(existing.st_mode)) {
    error = EISDIR;
    return false;
  }
  struct stat directory;
  // Links are followed here, unlike for the output's own name: a rename replaces a link itself but
  // works inside the directory a link leads to.
  if (outputCheckCalls.status(place.directory, DirectoryOf(place.name).c_str(), &directory, 0) !=
      0) {
    error = errno;
    return false;
  }
  error = RenameRefusal(place, existing, directory);
  return error == 0;
}

// Null covers regular files, links and directories alike; directories are refused in
// MayReplaceOutput.
const char* UnreplaceableKind(mode_t mode) {
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return nullptr;
}

bool MayRenameOver(const OutputPlace& place, std::string& reason) {
  struct stat existing;
  // A name whose status cannot be read counts as no obstacle here, and reason is left untouched.
  if (outputCheckCalls.status(place.directory, place.name.c_str(), &existing,
                              AT_SYMLINK_NOFOLLOW) != 0)
    return true;
  const char* const kind = UnreplaceableKind(existing.st_mode);
  if (kind == nullptr) return true;
  reason = std::string("is ") + kind + ", which no output replaces";
  return false;
}
