#include "document/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

int OpenWithMode(int directory, const char* path, int flags, mode_t mode) {
  return openat(directory, path, flags, mode);
}

}  // namespace

OutputCalls outputCalls = {OpenWithMode, OpenWithMode, fdopen, fwrite,   fflush, fchown,
                           fchmod,       linkat,       fclose, renameat, write};

void (*outputBlockHook)() = nullptr;
void (*namedTemporaryFileHook)(const std::string& path) = nullptr;

namespace {

// How often a complete file without a name is given another temporary
// name when the one it was to take is taken.
constexpr int kNameTries = 100;

mode_t creationMask = 022;

// The named temporary files being written and the directories their names
// are in, for RemovePendingTemporaryFile, which the ending on a signal
// calls: a document's and the file put in place beside it. Each flag says
// whether its name holds one.
constexpr int kTemporarySlots = 2;
char temporaryNames[kTemporarySlots][PATH_MAX];
volatile sig_atomic_t temporaryDirectories[kTemporarySlots] = {AT_FDCWD, AT_FDCWD};
volatile sig_atomic_t temporaryNameSet[kTemporarySlots] = {};

// Remembers the first failure of an output and the system's reason for it.
void RecordFailure(PendingOutput& output, int error) {
  if (output.failed) return;
  output.failed = true;
  output.error = error;
}

// The errors of an open for a file without a name that say that the system
// or the file system makes none.
bool MakesNoUnnamedFile(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

// Six letters or digits for a temporary name, others at each call and in
// each process.
std::string RandomLetters() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr uint64_t kLetterCount = sizeof kLetters - 1;
  static uint64_t drawn = 0;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // The clock, the process and the count of names drawn, mixed so that
  // each of their bits bears on every letter.
  uint64_t value = static_cast<uint64_t>(now.tv_sec) * 1000000000u +
                   static_cast<uint64_t>(now.tv_nsec);
  value ^= static_cast<uint64_t>(getpid()) << 40;
  value += ++drawn * 0x9E3779B97F4A7C15u;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
  value ^= value >> 31;
  std::string letters;
  for (int i = 0; i < 6; ++i, value /= kLetterCount) letters += kLetters[value % kLetterCount];
  return letters;
}

const char kTemporaryPrefix[] = "/.nek2travix-";

// Gives the complete file without a name a temporary name beside the
// output, another while the one drawn is taken. False when no name could
// be given. The name is known to no slot: nothing between here and the
// rename acts on a signal.
bool LinkUnnamedFile(PendingOutput& output) {
  const std::string descriptor = "/proc/self/fd/" + std::to_string(fileno(output.stream));
  const std::string prefix = DirectoryOf(output.place.name) + kTemporaryPrefix;
  for (int tried = 0; tried < kNameTries; ++tried) {
    const std::string name = prefix + RandomLetters();
    if (outputCalls.link(AT_FDCWD, descriptor.c_str(), output.place.directory, name.c_str(),
                         AT_SYMLINK_FOLLOW) == 0) {
      output.tempName = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

int FreeTemporarySlot() {
  for (int slot = 0; slot < kTemporarySlots; ++slot)
    if (!temporaryNameSet[slot]) return slot;
  return -1;
}

// Creates a file of a temporary name not taken yet beside the output,
// named in name, and keeps the name in a slot.
int MakeTemporaryFile(PendingOutput& output, std::string& name) {
  const int slot = FreeTemporarySlot();
  if (slot < 0) {
    errno = EMFILE;
    return -1;
  }
  const std::string prefix = DirectoryOf(output.place.name) + kTemporaryPrefix;
  if (prefix.size() + 6 >= sizeof temporaryNames[slot]) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int descriptor = -1;
  for (int tried = 0; tried < kNameTries && descriptor < 0; ++tried) {
    name = prefix + RandomLetters();
    descriptor = outputCalls.makeTemporary(output.place.directory, name.c_str(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  const int error = errno;
  if (descriptor >= 0) {
    std::memcpy(temporaryNames[slot], name.c_str(), name.size() + 1);
    temporaryDirectories[slot] = output.place.directory;
    temporaryNameSet[slot] = 1;
    output.slot = slot;
  }
  errno = error;
  return descriptor;
}

void ForgetTemporaryFile(PendingOutput& output) {
  if (output.slot >= 0) temporaryNameSet[output.slot] = 0;
  output.slot = -1;
}

void RemoveTemporaryFile(PendingOutput& output) {
  unlinkat(output.place.directory, output.tempName.c_str(), 0);
  ForgetTemporaryFile(output);
}

bool OpenStream(PendingOutput& output, int descriptor) {
  output.stream = outputCalls.openStream(descriptor, "w");
  if (output.stream != nullptr) return true;
  RecordFailure(output, errno);
  close(descriptor);
  if (!output.tempName.empty()) RemoveTemporaryFile(output);
  return false;
}

// A replaced output keeps its mode, as truncating it in place would, and
// its owner and group where the process may set them; a new one gets the
// mode a plain creation would give it. The owner goes first, since a
// change of owner may clear the set-user-ID and set-group-ID bits.
void TakeOverOwnerAndMode(PendingOutput& output) {
  const int descriptor = fileno(output.stream);
  struct stat existing;
  if (fstatat(output.place.directory, output.place.name.c_str(), &existing, 0) != 0 ||
      !S_ISREG(existing.st_mode)) {
    if (outputCalls.setMode(descriptor, 0666 & ~creationMask) != 0) RecordFailure(output, errno);
    return;
  }
  if (outputCalls.setOwner(descriptor, existing.st_uid, existing.st_gid) != 0 && errno != EPERM)
    RecordFailure(output, errno);
  if (outputCalls.setMode(descriptor, existing.st_mode & 07777) != 0) RecordFailure(output, errno);
}

// Renames the closed file over the output, unless what stands there now is
// a file that no output replaces.
void PutInPlace(PendingOutput& output) {
  std::string reason;
  if (!MayRenameOver(output.place, reason)) {
    RecordFailure(output, EEXIST);
    return;
  }
  if (outputCalls.rename(output.place.directory, output.tempName.c_str(), output.place.directory,
                         output.place.name.c_str()) != 0)
    RecordFailure(output, errno);
}

}  // namespace

void CaptureCreationMask() {
  creationMask = umask(0);
  umask(creationMask);
}

bool BeginOutput(const OutputPlace& place, PendingOutput& output) {
  output = PendingOutput();
  output.place = place;
  const int descriptor = outputCalls.openUnnamed(
      place.directory, DirectoryOf(place.name).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (descriptor < 0 && MakesNoUnnamedFile(errno)) return BeginNamedOutput(place, output);
  if (descriptor < 0) {
    RecordFailure(output, errno);
    return false;
  }
  return OpenStream(output, descriptor);
}

bool BeginNamedOutput(const OutputPlace& place, PendingOutput& output) {
  output = PendingOutput();
  output.place = place;
  std::string name;
  const int descriptor = MakeTemporaryFile(output, name);
  if (descriptor < 0) {
    RecordFailure(output, errno);
    return false;
  }
  output.tempName = name;
  if (namedTemporaryFileHook != nullptr)
    namedTemporaryFileHook(DirectoryOf(place.path) + name.substr(name.rfind('/')));
  return OpenStream(output, descriptor);
}

void WriteOutput(PendingOutput& output, const void* bytes, size_t count) {
  if (output.failed || count == 0) return;
  if (outputBlockHook != nullptr) outputBlockHook();
  if (outputCalls.write(bytes, 1, count, output.stream) != count) {
    RecordFailure(output, errno);
    return;
  }
  output.written += count;
}

bool FinishOutput(PendingOutput& output) {
  if (outputCalls.flush(output.stream) != 0) RecordFailure(output, errno);
  TakeOverOwnerAndMode(output);
  if (!output.failed && output.tempName.empty() && !LinkUnnamedFile(output))
    output.needsNamedFile = true;
  if (outputCalls.close(output.stream) != 0) RecordFailure(output, errno);
  output.stream = nullptr;
  if (output.needsNamedFile) return false;
  if (!output.failed) return true;
  if (!output.tempName.empty()) RemoveTemporaryFile(output);
  return false;
}

bool PutOutputInPlace(PendingOutput& output) {
  PutInPlace(output);
  if (output.failed) {
    RemoveTemporaryFile(output);
    return false;
  }
  ForgetTemporaryFile(output);
  return true;
}

bool CommitOutput(PendingOutput& output) {
  return FinishOutput(output) && PutOutputInPlace(output);
}

void AbandonOutput(PendingOutput& output) {
  if (output.stream != nullptr) outputCalls.close(output.stream);
  output.stream = nullptr;
  if (!output.tempName.empty()) RemoveTemporaryFile(output);
}

void RemovePendingTemporaryFile() {
  for (int slot = 0; slot < kTemporarySlots; ++slot) {
    if (temporaryNameSet[slot]) unlinkat(temporaryDirectories[slot], temporaryNames[slot], 0);
    temporaryNameSet[slot] = 0;
  }
}

bool BeginOutputInto(int descriptor, const std::string& path, PendingOutput& output) {
  output = PendingOutput();
  output.place = PlaceOfPath(path);
  return OpenStream(output, descriptor);
}

bool EndOutputInto(PendingOutput& output) {
  if (!output.failed && outputCalls.flush(output.stream) != 0) RecordFailure(output, errno);
  if (outputCalls.close(output.stream) != 0) RecordFailure(output, errno);
  output.stream = nullptr;
  return !output.failed;
}

void OutputFormatTarget::writeChars(const XMLByte* const toWrite,
                                    const XMLSize_t count,
                                    xercesc::XMLFormatter* const) {
  if (count > kBlockSize - used_) {
    PassOnBlockThen(toWrite, count);
    return;
  }
  XMLByte* out = block_ + used_;
  used_ += count;
  // Most pieces are one or two bytes long: a markup character, a quote.
  if (count == 1) {
    out[0] = toWrite[0];
  } else if (count == 2) {
    out[0] = toWrite[0];
    out[1] = toWrite[1];
  } else {
    std::memcpy(out, toWrite, count);
  }
}

void OutputFormatTarget::flush() {
  PassOnBlockThen(nullptr, 0);
  if (!output_.failed && outputCalls.flush(output_.stream) != 0)
    RecordFailure(output_, errno);
}

void OutputFormatTarget::PassOnBlockThen(const XMLByte* bytes, size_t count) {
  WriteOutput(output_, block_, used_);
  used_ = 0;
  if (count >= kBlockSize) {
    WriteOutput(output_, bytes, count);
  } else if (count > 0) {
    std::memcpy(block_, bytes, count);
    used_ = count;
  }
}
