// Where an output goes, and what can be told of that place without writing
// to it: whether the process may make files in its directory, whether what
// stands there now may be replaced as the rename over it would find, and
// whether it is a device node, FIFO or socket, which no output replaces.
// These are what --check foresees and what the output file asks just
// before its rename.
#ifndef NEK2TRAVIX_DOCUMENT_OUTPUT_CHECKS_H_
#define NEK2TRAVIX_DOCUMENT_OUTPUT_CHECKS_H_

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// The system calls through which an output's place is looked at; a test
// replaces one to make it fail.
struct OutputCheckCalls {
  int (*access)(int directory, const char* path, int mode, int flags);
  int (*status)(int directory, const char* path, struct stat* status, int flags);
  int (*openExisting)(int directory, const char* path, int flags);
  // The file's attribute flags (FS_IOC_GETFLAGS): immutable, append-only.
  int (*fileFlags)(int descriptor, int* flags);
  int (*capabilities)(cap_user_header_t header, cap_user_data_t data);
};

extern OutputCheckCalls outputCheckCalls;

// Where an output goes: name within the directory open as directory
// (AT_FDCWD: the working directory), and path, the same file as named
// from the working directory, which is what others are told. Names are
// the file names' bytes.
struct OutputPlace {
  int directory = AT_FDCWD;
  std::string name;
  std::string path;
};

// The place of an output named by its path from the working directory.
OutputPlace PlaceOfPath(const std::string& path);

// The directory part of a name or path: "." when it has none.
std::string DirectoryOf(const std::string& path);

// What can be known of an output before it is written, each false with
// the system's reason in error: whether the process may make files in the
// directory of place, which BeginOutput needs, and whether what stands at
// place now may be replaced, which CommitOutput needs: not a directory,
// nor, as the rename would find, a file of another user in a sticky
// directory of another (unless the process may act for any owner), an
// immutable or append-only file or one in an append-only directory, or a
// mount point (a file on another device than its directory). Flags that
// cannot be read, for a file the process may not open, count as none.
bool MayCreateOutputIn(const OutputPlace& place, int& error);
bool MayReplaceOutput(const OutputPlace& place, int& error);

// False, with the reason, when what stands at place itself, not followed
// if it is a symbolic link, is a device node, a FIFO or a socket, which no
// output replaces. True when it cannot be looked at: the rename is left to
// find out.
bool MayRenameOver(const OutputPlace& place, std::string& reason);

// The same for a file of that mode: its kind, such as "a FIFO", when it is
// one that no output replaces; nullptr when it may be replaced.
const char* UnreplaceableKind(mode_t mode);

#endif  // NEK2TRAVIX_DOCUMENT_OUTPUT_CHECKS_H_
