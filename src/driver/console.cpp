#include "driver/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <wx/log.h>

#include "driver/file_names.h"
#include "driver/progress.h"

bool quietConsole = false;

int (*openStandardDescriptor)(const char* path, int flags) = [](const char* path, int flags) {
  return open(path, flags);
};

namespace {

// The outcome that the library's log goes into, while there is one.
FileOutcome* logOutcome = nullptr;

void WriteErrorBytes(const std::string& bytes) {
  ClearProgressLine();
  fwrite(bytes.data(), 1, bytes.size(), stderr);
}

class StandardErrorLog : public wxLog {
 protected:
  void DoLogText(const wxString& message) override {
    if (logOutcome != nullptr) {
      logOutcome->errorLines.push_back(ConsoleBytes(message));
      return;
    }
    WriteErrorBytes(ConsoleBytes(message) + "\n");
  }
};

}  // namespace

bool Written(const FileOutcome& outcome) { return outcome.status != FileStatus::kFailed; }

std::string ConsoleBytes(const wxString& text) {
  for (const wxUniChar c : text) {
    if (c.GetValue() > 0xFF) {
      const wxScopedCharBuffer utf8 = text.utf8_str();
      return std::string(utf8.data(), utf8.length());
    }
  }
  return NameBytes(text);
}

void SayOfFile(FileOutcome& outcome, const wxString& line) {
  outcome.errorLines.push_back(ConsoleBytes(line));
}

LibraryLogIntoOutcome::LibraryLogIntoOutcome(FileOutcome& outcome) { logOutcome = &outcome; }

LibraryLogIntoOutcome::~LibraryLogIntoOutcome() { logOutcome = nullptr; }

void PrintOutcome(const FileOutcome& outcome) {
  ClearProgressLine();
  const std::string errorText = StandardErrorText(outcome);
  fwrite(errorText.data(), 1, errorText.size(), stderr);
  if ((quietConsole && Written(outcome)) || outcome.message.empty()) return;
  FILE* const console = outcome.consoleOnStandardError ? stderr : stdout;
  fputc('\'', console);
  fwrite(outcome.consoleName.data(), 1, outcome.consoleName.size(), console);
  fputs("' ", console);
  fwrite(outcome.message.data(), 1, outcome.message.size(), console);
  fputc('\n', console);
}

std::string ConsoleLine(const FileOutcome& outcome) {
  if (outcome.message.empty()) return std::string();
  return "'" + outcome.consoleName + "' " + outcome.message + "\n";
}

std::string StandardErrorText(const FileOutcome& outcome) {
  std::string text;
  for (const std::string& line : outcome.errorLines) text += line + "\n";
  return text;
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
