#include "driver/console.h"

#include <cstdio>

#include <wx/log.h>

#include "driver/file_names.h"
#include "driver/progress.h"

bool quietConsole = false;

namespace {

std::string consoleLine;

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

bool logHeld = false;
std::string heldLog;

class StandardErrorLog : public wxLog {
 protected:
  void DoLogText(const wxString& message) override {
    const std::string bytes = ConsoleBytes(message) + "\n";
    if (logHeld) {
      heldLog += bytes;
      return;
    }
    ClearProgressLine();
    fwrite(bytes.data(), 1, bytes.size(), stderr);
  }
};

}  // namespace

void WriteConsole(const wxString& text) { consoleLine += ConsoleBytes(text); }

void WriteConsole(const char* text) {
  ClearProgressLine();
  fwrite(consoleLine.data(), 1, consoleLine.size(), stdout);
  consoleLine.clear();
  fputs(text, stdout);
}

void EndConsoleLine(bool written) {
  if (!quietConsole || !written)
    fwrite(consoleLine.data(), 1, consoleLine.size(), stdout);
  consoleLine.clear();
}

void WriteStandardOutput(const wxString& text) {
  const std::string bytes = ConsoleBytes(text);
  fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void WriteStandardError(const wxString& text) {
  const std::string bytes = ConsoleBytes(text);
  ClearProgressLine();
  fwrite(bytes.data(), 1, bytes.size(), stderr);
}

void InstallConsoleLog() {
  delete wxLog::SetActiveTarget(new StandardErrorLog);
  wxLog::SetTimestamp(wxEmptyString);
}

void HoldConsoleLog() { logHeld = true; }

void ReleaseConsoleLog(bool show) {
  logHeld = false;
  if (show) {
    ClearProgressLine();
    fwrite(heldLog.data(), 1, heldLog.size(), stderr);
  }
  heldLog.clear();
}
