/*
 * Carries a run's text to the console, either at once or through a FileOutcome that is filled
 * first and printed later. GatherOutcome points shared state at the caller's outcome; until
 * EndGatheringOutcome, text, failures and counts are stored there, and PrintOutcome puts the
 * stored text out afterwards. Error text that comes while nothing is gathered goes straight to
 * standard error. Both ways end in WriteConsoleBytes, which remembers across calls that the
 * console was cut short or that standard output failed.
 */
#include "driver/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <wx/log.h>

#include "driver/file_names.h"
#include "driver/progress.h"
#include "driver/signals.h"


ConsoleCalls consoleCalls = {ppoll, write};

// open takes variable arguments, so its address does not fit this pointer type; a lambda without
// captures converts to it.
int (*openStandardDescriptor)(const char* path, int flags) = [](const char* path,
                                                                int flags) {
  return open(path, flags);
};

namespace {

constexpr char kOutOfMemoryText[] = " Out of memory!\n";

FileOutcome* gatheredOutcome = nullptr;

bool consoleCutShort = false;
bool standardOutputFailed = false;

// Waits until the console takes bytes, without waiting once an ending
// signal is recorded; false, with the console cut short, when it does not.
bool WaitForConsole(int descriptor) {
  static const timespec kNoWait = {0, 0};
  pollfd console = {descriptor, POLLOUT, 0};
  const int signals = recordedSignalCount;
  // A null timeout waits without limit; the zero one, used once a signal is recorded, only asks
  // whether the console takes bytes now.
  const int ready = PollUnlessSignalled(consoleCalls.ppoll, &console, 1,
                                        signals > 0 ? &kNoWait : nullptr, signals);
  // A console that cannot be waited for is written all the same, and
  // tells its own failure.
  if (ready != 0 && !(ready < 0 && errno == EINTR)) return true;
  consoleCutShort = true;
  return false;
}

// Characters beyond Latin-1 can only come from the library's own texts;
// those go out as UTF-8.
std::string ConsoleBytes(const wxString& text) {
  for (const wxUniChar c : text) {
    // One such character decides for the whole text: U+00E9 next to U+2019 goes out as C3 A9, not
    // as the single byte E9.
    if (c.GetValue() > 0xFF) {
      const wxScopedCharBuffer utf8 = text.utf8_str();
      return std::string(utf8.data(), utf8.length());
    }
  }
  return NameBytes(text);
}

void WriteErrorBytes(const std::string& bytes) {
  if (gatheredOutcome != nullptr) {
    gatheredOutcome->standardError += bytes;
    return;
  }
  ClearProgressLine();
  WriteConsoleBytes(STDERR_FILENO, bytes);
}

class StandardErrorLog : public wxLog {
 protected:
  void DoLogText(const wxString& message) override {
    WriteErrorBytes(ConsoleBytes(message) + "\n");
  }
};

}  // namespace

const char* StatusText(FileStatus status) {
  // The order must follow FileStatus, whose value is the index: kUpToDate is 2 and gives "up to
  // date".
  static const char* const kTexts[] = {"written", "failed", "up to date", "checked"};
  return kTexts[static_cast<size_t>(status)];
}

// Only the address is kept, so outcome must outlive the gathering.
void GatherOutcome(FileOutcome& outcome) { gatheredOutcome = &outcome; }

void EndGatheringOutcome() { gatheredOutcome = nullptr; }

void AddToConsoleLine(const wxString& text) {
  if (gatheredOutcome != nullptr) gatheredOutcome->standardOutput += ConsoleBytes(text);
}

void EndConsoleLineOutOfMemory() {
  // Only a flag is set, since appending here could itself need memory; ConsoleLine adds the text.
  if (gatheredOutcome != nullptr) gatheredOutcome->outOfMemory = true;
}

void RecordFailure(size_t line, const std::string& reason) {
  if (gatheredOutcome == nullptr) return;
  gatheredOutcome->failureLine = line;
  gatheredOutcome->failureReason = reason;
}

void RecordDocument(const std::string& path, uint64_t bytes) {
  if (gatheredOutcome == nullptr) return;
  gatheredOutcome->outputPath = path;
  gatheredOutcome->outputBytes = bytes;
}

void RecordDocumentCounts(const DocumentCounts& counts) {
  if (gatheredOutcome != nullptr) gatheredOutcome->counts = counts;
}

void RecordUnplacedDrawings(uint64_t count) {
  if (gatheredOutcome != nullptr) gatheredOutcome->unplaced = count;
}

bool WriteConsoleBytes(int descriptor, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    // A cut does not count as a failure, so true comes back even with bytes left over.
    if (consoleCutShort || !WaitForConsole(descriptor)) return true;
    const ssize_t count = consoleCalls.write(descriptor, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    // A count of 0 is taken as failure too; going on would repeat the same write without progress.
    if (count <= 0) {
      if (descriptor == STDOUT_FILENO) standardOutputFailed = true;
      return false;
    }
    done += count;
  }
  return true;
}

bool ConsoleWriteFailed() { return standardOutputFailed; }

void PrintOutcome(const FileOutcome& outcome, bool quiet) {
  ClearProgressLine();
  WriteConsoleBytes(STDERR_FILENO, outcome.standardError);
  if (quiet && outcome.written) return;
  WriteConsoleBytes(outcome.consoleOnStandardError ? STDERR_FILENO : STDOUT_FILENO,
                    ConsoleLine(outcome));
}

std::string ConsoleLine(const FileOutcome& outcome) {
  return outcome.outOfMemory ? outcome.standardOutput + kOutOfMemoryText
                             : outcome.standardOutput;
}

void WriteStandardOutput(const wxString& text) {
  const std::string bytes = ConsoleBytes(text);
  fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void WriteStandardError(const wxString& text) { WriteErrorBytes(ConsoleBytes(text)); }

void InstallConsoleLog() {
  // SetActiveTarget hands back the previous target, which the caller then has to delete.
  delete wxLog::SetActiveTarget(new StandardErrorLog);
  wxLog::SetTimestamp(wxEmptyString);
}

bool OpenClosedStandardDescriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = openStandardDescriptor("/dev/null", O_RDONLY);
    // open gives the lowest free number and the loop climbs from 0, so with 0 and 2 closed it gets
    // 0, then 2. A different number would leave this descriptor closed, so it is given back and
    // the call fails.
    if (opened != descriptor) {
      if (opened >= 0) close(opened);
      return false;
    }
  }
  return true;
}
