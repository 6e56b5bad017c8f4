#include "records/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "document/output_file.h"
#include "jobs/signals.h"
#include "readers/file_names.h"
#include "readers/hex_digits.h"

unsigned progressSteps = 0;

std::chrono::steady_clock::time_point (*progressClock)() = std::chrono::steady_clock::now;
std::chrono::steady_clock::duration progressDelay = std::chrono::seconds(1);

namespace {

using Clock = std::chrono::steady_clock;

bool progressOnTerminal = false;
bool fileConverting = false;
Clock::time_point fileStart;
bool batchOnTerminal = false;
size_t batchFiles = 0;
Clock::time_point batchStart;
// "[number/files] " while the batch's lines may appear, else empty.
std::string filePlace;
// The file's place, its base name in quotes and a blank, as its line
// begins.
std::string fileLabel;
// The text on the terminal now; empty when no line is shown.
std::string shownText;

constexpr char kClearLine[] = "\r\033[K";

bool ConvertingForLongerThanTheDelay() {
  return fileConverting && progressClock() - fileStart > progressDelay;
}

// A control byte of a name would move the cursor or end the line on the
// terminal; each one is shown as a backslash, 'x' and two hex digits.
std::string EscapedControlBytes(const std::string& bytes) {
  std::string escaped;
  for (const char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      escaped += c;
      continue;
    }
    escaped += "\\x";
    AppendHexDigits(escaped, byte);
  }
  return escaped;
}

// A line longer than the terminal is wide would wrap, and the carriage
// return would then rewrite only its last row.
std::string FittedToTerminal(const std::string& text) {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col < 2)
    return text;
  return text.substr(0, size.ws_col - 1u);
}

void ShowText(const std::string& text) {
  if (text == shownText) return;
  const std::string line = "\r" + FittedToTerminal(text) + "\033[K";
  fwrite(line.data(), 1, line.size(), stderr);
  shownText = text;
}

}  // namespace

void EnableProgressOnTerminal(bool wanted) {
  progressOnTerminal = wanted && isatty(STDERR_FILENO) == 1;
  outputBlockHook = ShowWriting;
}

std::string ClockText(double seconds) {
  const unsigned long whole = static_cast<unsigned long>(seconds + 0.5);
  char text[32];
  if (whole < 3600) {
    snprintf(text, sizeof text, "%lu:%02lu", whole / 60, whole % 60);
  } else {
    snprintf(text, sizeof text, "%lu:%02lu:%02lu", whole / 3600, whole / 60 % 60, whole % 60);
  }
  return text;
}

void StartBatchProgress(size_t files, bool quiet) {
  batchOnTerminal = files > 1 && !quiet && isatty(STDERR_FILENO) == 1;
  batchFiles = files;
  batchStart = progressClock();
  filePlace.clear();
}

void SetFileNumber(size_t number) {
  if (batchOnTerminal)
    filePlace = "[" + std::to_string(number) + "/" + std::to_string(batchFiles) + "] ";
}

bool BatchProgressOnTerminal() { return batchOnTerminal; }

void ShowBatchLine(size_t ended, size_t running) {
  if (!batchOnTerminal || ended == batchFiles) return;
  const std::chrono::duration<double> taken = progressClock() - batchStart;
  if (taken <= progressDelay) return;
  std::string text = "[" + std::to_string(ended) + "/" + std::to_string(batchFiles) + "] " +
                     std::to_string(running) + " running";
  if (ended > 0)
    text += ", about " + ClockText(taken.count() * (batchFiles - ended) / ended) + " left";
  ShowText(text);
}

void ShowBatchSummary(const std::string& summary) {
  if (!batchOnTerminal) return;
  ClearProgressLine();
  fputs(summary.c_str(), stderr);
}

void StartFileProgress(const wxString& name) {
  if (!progressOnTerminal) return;
  fileConverting = true;
  fileStart = progressClock();
  fileLabel = filePlace + "'" + EscapedControlBytes(NameBytes(BaseName(name))) + "' ";
  progressSteps = 0;
}

void EndFileProgress() {
  ClearProgressLine();
  fileConverting = false;
}

void ShowLinesRead(size_t lineNumber, size_t lineCount) {
  ActOnEndingSignal();
  if (!ConvertingForLongerThanTheDelay() || lineCount == 0) return;
  ShowText(fileLabel + "reading " + std::to_string(lineNumber * 100 / lineCount) + "%");
}

void ShowWriting() {
  ActOnEndingSignal();
  if (!ConvertingForLongerThanTheDelay()) return;
  ShowText(fileLabel + "writing");
}

void ClearProgressLine() {
  if (shownText.empty()) return;
  fputs(kClearLine, stderr);
  shownText.clear();
}
