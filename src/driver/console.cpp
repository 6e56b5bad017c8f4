#include "driver/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <wx/log.h>

#include "driver/file_names.h"
#include "driver/progress.h"

int (*openStandardDescriptor)(const char* path, int flags) = [](const char* path,
                                                                int flags) {
  return open(path, flags);
};

namespace {

constexpr char kOutOfMemoryText[] = " Out of memory!\n";

FileOutcome* gatheredOutcome = nullptr;

// Characters beyond Latin-1 can only come from the library's own texts;
// those go out as UTF-8.
std::string ConsoleBytes(const wxString& text) {
  for (const wxUniChar c : text) {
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
  fwrite(bytes.data(), 1, bytes.size(), stderr);
}

class StandardErrorLog : public wxLog {
 protected:
  void DoLogText(const wxString& message) override {
    WriteErrorBytes(ConsoleBytes(message) + "\n");
  }
};

}  // namespace

const char* StatusText(FileStatus status) {
  static const char* const kTexts[] = {"written", "failed", "up to date", "checked"};
  return kTexts[static_cast<size_t>(status)];
}

void GatherOutcome(FileOutcome& outcome) { gatheredOutcome = &outcome; }

void EndGatheringOutcome() { gatheredOutcome = nullptr; }

void AddToConsoleLine(const wxString& text) {
  if (gatheredOutcome != nullptr) gatheredOutcome->standardOutput += ConsoleBytes(text);
}

void EndConsoleLineOutOfMemory() {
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

void PrintOutcome(const FileOutcome& outcome, bool quiet) {
  ClearProgressLine();
  fwrite(outcome.standardError.data(), 1, outcome.standardError.size(), stderr);
  if (quiet && outcome.written) return;
  FILE* const console = outcome.consoleOnStandardError ? stderr : stdout;
  fwrite(outcome.standardOutput.data(), 1, outcome.standardOutput.size(), console);
  if (outcome.outOfMemory) fputs(kOutOfMemoryText, console);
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
  delete wxLog::SetActiveTarget(new StandardErrorLog);
  wxLog::SetTimestamp(wxEmptyString);
}

bool OpenClosedStandardDescriptors() {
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
