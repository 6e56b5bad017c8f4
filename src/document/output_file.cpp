#include "document/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

void (*outputBlockHook)() = nullptr;

namespace {

mode_t creationMask = 022;

// The temporary file being written, for the signal handler; empty when
// none. The name is made in place, so it is known before the file exists.
char temporaryPath[PATH_MAX];

void RemoveTemporaryFileAndRaise(int signalNumber) {
  if (temporaryPath[0] != '\0') unlink(temporaryPath);
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

int CreateTemporaryFile(std::string& pattern) {
  if (pattern.size() >= sizeof temporaryPath) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(temporaryPath, pattern.c_str(), pattern.size() + 1);
  const int descriptor = mkstemp(temporaryPath);
  pattern = temporaryPath;
  if (descriptor < 0) temporaryPath[0] = '\0';
  return descriptor;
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

}  // namespace

void RemoveTemporaryFileOnSignal() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryFileAndRaise;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&action.sa_mask, signalNumber);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
    sigaction(signalNumber, &action, nullptr);
}

void CaptureCreationMask() {
  creationMask = umask(0);
  umask(creationMask);
}

bool BeginOutput(const std::string& finalPath, PendingOutput& output) {
  output = PendingOutput();
  output.finalPath = finalPath;
  std::string pattern = DirectoryOf(finalPath) + "/.nek2travix-XXXXXX";
  const int descriptor = CreateTemporaryFile(pattern);
  if (descriptor < 0) return false;
  output.tempPath = pattern;
  output.stream = fdopen(descriptor, "w");
  if (output.stream == nullptr) {
    close(descriptor);
    unlink(output.tempPath.c_str());
    temporaryPath[0] = '\0';
    return false;
  }
  return true;
}

void WriteOutput(PendingOutput& output, const void* bytes, size_t count) {
  if (output.failed || count == 0) return;
  if (outputBlockHook != nullptr) outputBlockHook();
  if (fwrite(bytes, 1, count, output.stream) != count) output.failed = true;
}

bool CommitOutput(PendingOutput& output) {
  if (fflush(output.stream) != 0) output.failed = true;
  if (fchmod(fileno(output.stream), ModeForOutput(output.finalPath)) != 0)
    output.failed = true;
  const bool closed = fclose(output.stream) == 0;
  output.stream = nullptr;
  const bool committed =
      !output.failed && closed &&
      rename(output.tempPath.c_str(), output.finalPath.c_str()) == 0;
  if (!committed) unlink(output.tempPath.c_str());
  temporaryPath[0] = '\0';
  return committed;
}

void AbandonOutput(PendingOutput& output) {
  if (output.stream != nullptr) fclose(output.stream);
  output.stream = nullptr;
  if (!output.tempPath.empty()) unlink(output.tempPath.c_str());
  temporaryPath[0] = '\0';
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
  if (!output_.failed && fflush(output_.stream) != 0) output_.failed = true;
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
