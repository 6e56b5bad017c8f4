#include "document/output_file.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

OutputCalls outputCalls = {mkstemp, fdopen, fwrite, fflush, fchmod, fclose, rename};

void (*outputBlockHook)() = nullptr;

namespace {

mode_t creationMask = 022;

// The temporary file being written, for the signal handler; the flag says
// whether the path holds one.
char temporaryPath[PATH_MAX];
volatile sig_atomic_t temporaryPathSet = 0;

// The signal mask from before an output was renamed into place, while the
// signals are held.
sigset_t maskBeforeRename;
bool signalsHeld = false;

void HoldSignals() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &maskBeforeRename);
  signalsHeld = true;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A replaced output keeps its mode, as truncating it in place would;
// a new one gets the mode a plain creation would give it.
mode_t ModeForOutput(const std::string& finalPath) {
  struct stat existing;
  if (stat(finalPath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    return existing.st_mode & 07777;
  return 0666 & ~creationMask;
}

// Remembers the first failure of an output and the system's reason for it.
void RecordFailure(PendingOutput& output, int error) {
  if (output.failed) return;
  output.failed = true;
  output.error = error;
}

// No signal is taken between the creation of the temporary file and the
// moment its name is known to the handler.
int MakeTemporaryFile(std::string& pattern) {
  if (pattern.size() >= sizeof temporaryPath) {
    errno = ENAMETOOLONG;
    return -1;
  }
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  const int descriptor = outputCalls.makeTemporary(pattern.data());
  const int error = errno;
  if (descriptor >= 0) {
    std::memcpy(temporaryPath, pattern.c_str(), pattern.size() + 1);
    temporaryPathSet = 1;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return descriptor;
}

void RemoveTemporaryFile(PendingOutput& output) {
  unlink(output.tempPath.c_str());
  temporaryPathSet = 0;
}

}  // namespace

void CaptureCreationMask() {
  creationMask = umask(0);
  umask(creationMask);
}

bool BeginOutput(const std::string& finalPath, PendingOutput& output) {
  output = PendingOutput();
  output.finalPath = finalPath;
  std::string pattern = DirectoryOf(finalPath) + "/.nek2travix-XXXXXX";
  const int descriptor = MakeTemporaryFile(pattern);
  if (descriptor < 0) {
    RecordFailure(output, errno);
    return false;
  }
  output.tempPath = pattern;
  output.stream = outputCalls.openStream(descriptor, "w");
  if (output.stream == nullptr) {
    RecordFailure(output, errno);
    close(descriptor);
    RemoveTemporaryFile(output);
    return false;
  }
  return true;
}

void WriteOutput(PendingOutput& output, const void* bytes, size_t count) {
  if (output.failed || count == 0) return;
  if (outputBlockHook != nullptr) outputBlockHook();
  if (outputCalls.write(bytes, 1, count, output.stream) != count)
    RecordFailure(output, errno);
}

bool CommitOutput(PendingOutput& output) {
  if (outputCalls.flush(output.stream) != 0) RecordFailure(output, errno);
  if (outputCalls.setMode(fileno(output.stream), ModeForOutput(output.finalPath)) != 0)
    RecordFailure(output, errno);
  if (outputCalls.close(output.stream) != 0) RecordFailure(output, errno);
  output.stream = nullptr;
  if (!output.failed) {
    HoldSignals();
    if (outputCalls.rename(output.tempPath.c_str(), output.finalPath.c_str()) != 0)
      RecordFailure(output, errno);
  }
  if (output.failed) {
    RemoveTemporaryFile(output);
    ReleaseHeldSignals();
    return false;
  }
  temporaryPathSet = 0;
  return true;
}

void AbandonOutput(PendingOutput& output) {
  if (output.stream != nullptr) outputCalls.close(output.stream);
  output.stream = nullptr;
  if (!output.tempPath.empty()) RemoveTemporaryFile(output);
}

void ReleaseHeldSignals() {
  if (!signalsHeld) return;
  signalsHeld = false;
  sigprocmask(SIG_SETMASK, &maskBeforeRename, nullptr);
}

void RemovePendingTemporaryFile() {
  if (temporaryPathSet) unlink(temporaryPath);
  temporaryPathSet = 0;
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
