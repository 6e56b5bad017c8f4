/*
 * Turns what became of a file into bytes and brings them to the console. ConsoleLine and
 * StandardErrorText only build strings; PrintOutcome, WriteErrorBytes and the log target send such
 * strings through WriteConsoleBytes, which gives WriteWhole a write that waits for the console
 * first. Two flags outlive the calls and are not cleared again: consoleCutShort stops later writes
 * on both descriptors, and standardOutputFailed is what ConsoleWriteFailed reports. The library's
 * messages reach logOutcome only once InstallConsoleLog has set the log target.
 */
#include "records/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <wx/log.h>

#include "jobs/signals.h"
#include "jobs/whole_writing.h"
#include "readers/file_names.h"
#include "records/progress.h"

ConsoleCalls consoleCalls = {ppoll, write};

int (*openStandardDescriptor)(const char* path, int flags) = [](const char* path,
                                                                int flags) {
  // open takes variable arguments, so its type does not fit this pointer; the lambda gives it one
  // that does.
  return open(path, flags);
};

namespace {

// The outcome that the library's log goes into, while there is one.
FileOutcome* logOutcome = nullptr;

bool consoleCutShort = false;
bool standardOutputFailed = false;

// Waits until the console takes bytes, without waiting once an ending
// signal is recorded; false, with the console cut short, when it does not.
bool WaitForConsole(int descriptor) {
  static const timespec kNoWait = {0, 0};
  pollfd console = {descriptor, POLLOUT, 0};
  // Read once, so that the choice of timeout and the count handed to PollUnlessSignalled agree
  // even if a signal is recorded in between.
  const int signals = recordedSignalCount;
  const int ready = PollUnlessSignalled(consoleCalls.ppoll, &console, 1,
                                        signals > 0 ? &kNoWait : nullptr, signals);
  // A console that cannot be waited for is written all the same, and
  // tells its own failure.
  if (ready != 0 && !(ready < 0 && errno == EINTR)) return true;
  consoleCutShort = true;
  return false;
}

// A write onto the console once it takes bytes; refused as one an ending
// signal interrupted once the console is cut short.
ssize_t WriteWhenTaken(int descriptor, const void* bytes, size_t size) {
  // The flag is tested first: once it is set, neither the wait nor the write is tried, whichever
  // descriptor is asked for.
  if (consoleCutShort || !WaitForConsole(descriptor)) {
    errno = EINTR;
    return -1;
  }
  return consoleCalls.write(descriptor, bytes, size);
}

void WriteErrorBytes(const std::string& bytes) {
  ClearProgressLine();
  WriteConsoleBytes(STDERR_FILENO, bytes);
}

class StandardErrorLog : public wxLog {
 protected:
  void DoLogText(const wxString& message) override {
    // A kept message has no newline, since StandardErrorText adds it, and its warningAt stays 0,
    // so quiet does not drop it.
    if (logOutcome != nullptr) {
      logOutcome->errorLines.push_back({ConsoleBytes(message)});
      return;
    }
    WriteErrorBytes(ConsoleBytes(message) + "\n");
  }
};

}  // namespace

bool operator==(const ErrorLine& one, const ErrorLine& other) {
  return one.text == other.text && one.warningAt == other.warningAt;
}

bool Written(const FileOutcome& outcome) {
  return outcome.status != FileStatus::kFailed && !outcome.notDatedBack;
}

bool OutputBytesKnown(const FileOutcome& outcome) {
  return outcome.status != FileStatus::kUpToDate || outcome.counts.built;
}

std::string ConsoleBytes(const wxString& text) {
  for (const wxUniChar c : text) {
    // One character beyond Latin-1 turns the whole text to UTF-8: U+00E9 alone gives the byte E9,
    // but beside U+20AC it gives C3 A9.
    if (c.GetValue() > 0xFF) {
      const wxScopedCharBuffer utf8 = text.utf8_str();
      return std::string(utf8.data(), utf8.length());
    }
  }
  return NameBytes(text);
}

void SayOfFile(FileOutcome& outcome, const wxString& line) {
  outcome.errorLines.push_back({ConsoleBytes(line)});
}

ErrorLine WarningLine(const wxString& path, const wxString& text) {
  // Lead and text are converted apart, so the offset counts bytes as printed: for "a.nek" the lead
  // has 19 bytes and warningAt is 19.
  const std::string lead = ConsoleBytes("nek2travix: " + path + ": ");
  return {lead + ConsoleBytes(text), lead.size()};
}

std::string WarningText(const ErrorLine& line) {
  return line.warningAt == 0 ? std::string() : line.text.substr(line.warningAt);
}

LibraryLogIntoOutcome::LibraryLogIntoOutcome(FileOutcome& outcome) { logOutcome = &outcome; }

// Sets null, not an outcome set before, so these objects must not be nested.
LibraryLogIntoOutcome::~LibraryLogIntoOutcome() { logOutcome = nullptr; }

bool WriteConsoleBytes(int descriptor, const std::string& bytes) {
  size_t done = 0;
  const WriteEnd end = WriteWhole(descriptor, WriteWhenTaken, bytes, done);
  if (end == WriteEnd::kCutShort) consoleCutShort = true;
  // A write cut short returns true and is not remembered as a failure of standard output.
  if (end != WriteEnd::kFailed) return true;
  if (descriptor == STDOUT_FILENO) standardOutputFailed = true;
  return false;
}

bool ConsoleWriteFailed() { return standardOutputFailed; }

std::string UnplacedText(uint64_t unplaced) {
  return std::to_string(unplaced) + (unplaced == 1 ? " drawing" : " drawings") +
         " could not be placed";
}

void PrintOutcome(const FileOutcome& outcome, bool quiet) {
  ClearProgressLine();
  WriteConsoleBytes(STDERR_FILENO, StandardErrorText(outcome, quiet));
  if (quiet && Written(outcome)) return;
  WriteConsoleBytes(outcome.consoleOnStandardError ? STDERR_FILENO : STDOUT_FILENO,
                    ConsoleLine(outcome));
}

std::string ConsoleLine(const FileOutcome& outcome) {
  if (outcome.message.empty()) return std::string();
  return "'" + outcome.consoleName + "' " + outcome.message + "\n";
}

std::string StandardErrorText(const FileOutcome& outcome, bool quiet) {
  std::string text;
  for (const ErrorLine& line : outcome.errorLines)
    if (!quiet || line.warningAt == 0) text += line.text + "\n";
  return text;
}

void WriteStandardOutput(const wxString& text) {
  const std::string bytes = ConsoleBytes(text);
  fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void WriteStandardError(const wxString& text) { WriteErrorBytes(ConsoleBytes(text)); }

std::string PathLine(const std::string& path, const std::string& reason) {
  return "nek2travix: " + path + ": " + reason;
}

void SayOfPath(const std::string& path, int error) {
  WriteErrorBytes(PathLine(path, std::strerror(error)) + "\n");
}

void InstallConsoleLog() {
  // SetActiveTarget hands back the former target, which the caller then owns.
  delete wxLog::SetActiveTarget(new StandardErrorLog);
  wxLog::SetTimestamp(wxEmptyString);
}

bool OpenClosedStandardDescriptors() {
  // The order counts: open gives the lowest free number, so with 0 and 2 closed the first call
  // gets 0 and the next gets 2.
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = openStandardDescriptor("/dev/null", O_RDONLY);
    if (opened != descriptor) {
      if (opened >= 0) close(opened);
      return false;
    }
  }
  return true;
}
