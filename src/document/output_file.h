// Output files that replace an earlier file only when complete: the text
// goes to a file without a name in the output's directory, which is given
// a temporary name once complete and renamed over the output at once.
// Where the system or the file system makes no such file, the text goes to
// a named temporary file beside the output instead, which the process
// knows and removes should it die of an ending signal. A device node, FIFO
// or socket is never renamed over; an output into one, or into a
// descriptor, is written into it as it is.
#ifndef NEK2TRAVIX_DOCUMENT_OUTPUT_FILE_H_
#define NEK2TRAVIX_DOCUMENT_OUTPUT_FILE_H_

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <xercesc/framework/XMLFormatter.hpp>

// The system calls through which every output file is made, written and
// put in place; a test replaces one to make it fail.
struct OutputCalls {
  int (*openUnnamed)(int directory, const char* path, int flags, mode_t mode);
  int (*makeTemporary)(int directory, const char* path, int flags, mode_t mode);
  FILE* (*openStream)(int descriptor, const char* mode);
  size_t (*write)(const void* bytes, size_t size, size_t count, FILE* stream);
  int (*flush)(FILE* stream);
  int (*setOwner)(int descriptor, uid_t owner, gid_t group);
  int (*setMode)(int descriptor, mode_t mode);
  int (*link)(int fromDirectory, const char* from, int toDirectory, const char* to,
              int flags);
  int (*close)(FILE* stream);
  int (*rename)(int fromDirectory, const char* from, int toDirectory, const char* to);
  int (*access)(int directory, const char* path, int mode, int flags);
  int (*status)(int directory, const char* path, struct stat* status, int flags);
  ssize_t (*writeDescriptor)(int descriptor, const void* bytes, size_t count);
  int (*openExisting)(int directory, const char* path, int flags);
  // The file's attribute flags (FS_IOC_GETFLAGS): immutable, append-only.
  int (*fileFlags)(int descriptor, int* flags);
  int (*capabilities)(cap_user_header_t header, cap_user_data_t data);
};

extern OutputCalls outputCalls;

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

// An output being written. error is the system's error number of the
// first call that failed.
struct PendingOutput {
  OutputPlace place;
  // The temporary file's name within place.directory; empty while the
  // file has none.
  std::string tempName;
  FILE* stream = nullptr;
  // The bytes passed to the file so far.
  uint64_t written = 0;
  bool failed = false;
  int error = 0;
  // Set when the complete file without a name could not be given one: its
  // text is to be written again into a named file.
  bool needsNamedFile = false;
  // Where RemovePendingTemporaryFile knows the named temporary file; -1
  // for none.
  int slot = -1;
};

// Called, when set, before each block of output is passed to the file, so
// that the driver can show how a long write goes and act on a signal that
// ends the process.
extern void (*outputBlockHook)();

// Called, when set, with the path of each named temporary file once it is
// made, before anything is written into it.
extern void (*namedTemporaryFileHook)(const std::string& path);

// Reads the process's file creation mask; call once before any output.
void CaptureCreationMask();

// Creates the file for the text of the output at place, without a name
// where the system makes one, else named. False when it cannot be made,
// with the reason in output.error. place.directory stays open until the
// output is committed or abandoned.
bool BeginOutput(const OutputPlace& place, PendingOutput& output);

// The same, always a named temporary file.
bool BeginNamedOutput(const OutputPlace& place, PendingOutput& output);

// Appends bytes to the output; a failure is remembered in output.failed.
void WriteOutput(PendingOutput& output, const void* bytes, size_t count);

// Gives the file the owner, group and mode the output should have, names a
// file without a name, closes it and renames it over the output name. On
// any failure the temporary file is removed and false is returned, with
// the reason in output.error, or, when only the name could not be given,
// with output.needsNamedFile set. Nothing from the naming to the rename
// calls outputBlockHook.
bool CommitOutput(PendingOutput& output);

// The two halves of CommitOutput, for an output that waits for another to
// be put in place first: FinishOutput does all but the rename, leaving a
// closed temporary file with a name, and PutOutputInPlace renames it.
// Each fails as CommitOutput does; after a finished output, AbandonOutput
// removes its temporary file.
bool FinishOutput(PendingOutput& output);
bool PutOutputInPlace(PendingOutput& output);

// Closes and removes the file being written without touching the output.
void AbandonOutput(PendingOutput& output);

// Removes the named temporary files being written, if there are any, with
// async-signal-safe calls only.
void RemovePendingTemporaryFile();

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
// output replaces. CommitOutput checks this again just before its rename
// and fails with EEXIST should one have come there since.
bool MayRenameOver(const OutputPlace& place, std::string& reason);

// The same for a file of that mode: its kind, such as "a FIFO", when it is
// one that no output replaces; nullptr when it may be replaced.
const char* UnreplaceableKind(mode_t mode);

// An output written straight into descriptor, a device, a FIFO or a file
// shared with others, from where its offset stands, which takes the
// descriptor and closes it; path is what others are told. False when it
// cannot be, with the reason in output.error. The text goes in through
// WriteOutput; EndOutputInto passes on the rest and closes the
// descriptor, false with the reason in output.error when a write, the
// flush or the close failed.
bool BeginOutputInto(int descriptor, const std::string& path, PendingOutput& output);
bool EndOutputInto(PendingOutput& output);

// The engine's byte sink, streaming serialised text into a PendingOutput.
// The engine hands over a few bytes at a time; they are gathered here and
// passed on in large blocks, and flush() passes on the rest.
class OutputFormatTarget : public xercesc::XMLFormatTarget {
 public:
  explicit OutputFormatTarget(PendingOutput& output) : output_(output) {}
  void writeChars(const XMLByte* const toWrite, const XMLSize_t count,
                  xercesc::XMLFormatter* const formatter) override;
  void flush() override;

 private:
  static constexpr size_t kBlockSize = 64 * 1024;
  // Passes on the bytes gathered so far, then gathers or passes on bytes.
  void PassOnBlockThen(const XMLByte* bytes, size_t count);

  PendingOutput& output_;
  size_t used_ = 0;
  XMLByte block_[kBlockSize];
};

#endif  // NEK2TRAVIX_DOCUMENT_OUTPUT_FILE_H_
