#include "records/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "options/run_options.h"
#include "readers/file_names.h"
#include "readers/hex_digits.h"
#include "readers/utf8_text.h"
#include "places/output_clashes.h"
#include "jobs/whole_writing.h"

namespace {

int OpenWithMode(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }

int DuplicateDescriptor(int descriptor) { return fcntl(descriptor, F_DUPFD_CLOEXEC, 0); }

}  // namespace

RunLogCalls runLogCalls = {OpenWithMode, DuplicateDescriptor, ::write, ::close};

RunSummary runSummary;

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

Clock::time_point runStart = Clock::now();
std::string logPath;
// -1 while no log is open.
int logDescriptor = -1;
// Cleared once a log that was asked for could not be opened or written.
bool logIntact = true;

struct CountKey {
  const char* key;
  uint64_t DocumentCounts::*count;
};

const CountKey kCountKeys[] = {
    {"places", &DocumentCounts::places},
    {"transitions", &DocumentCounts::transitions},
    {"coarse_places", &DocumentCounts::coarsePlaces},
    {"coarse_transitions", &DocumentCounts::coarseTransitions},
    {"arcs", &DocumentCounts::arcs},
    {"comments", &DocumentCounts::comments},
    {"graphics", &DocumentCounts::graphics},
};

std::string Hex(const std::string& bytes) {
  std::string hex;
  for (const char byte : bytes) AppendHexDigits(hex, static_cast<unsigned char>(byte));
  return hex;
}

// Sets key to the bytes as UTF-8, each byte that is not part of a
// well-formed sequence replaced by U+FFFD; the bytes of such a text go
// into key_hex as well.
void SetText(Json& object, const std::string& key, const std::string& bytes) {
  std::string text;
  const bool wellFormed = MendUtf8(bytes, text);
  object[key] = text;
  if (!wellFormed) object[key + "_hex"] = Hex(bytes);
}

double Rounded(double seconds) { return std::round(seconds * 1e6) / 1e6; }

void SayLogFailure(int error) {
  SayOfPath(logPath, error);
  logIntact = false;
}

void CloseLog() {
  runLogCalls.close(logDescriptor);
  logDescriptor = -1;
}

// Writes the line whole; on a failure, which is said, the log is closed.
// A log that makes the process wait, a FIFO that is not read, is closed
// without a word when an ending signal cuts the wait short: the process
// is about to die of it.
void WriteLogLine(const std::string& line) {
  size_t done = 0;
  const WriteEnd end = WriteWhole(logDescriptor, runLogCalls.write, line + "\n", done);
  if (end == WriteEnd::kWhole) return;
  if (end == WriteEnd::kFailed) SayLogFailure(errno);
  CloseLog();
}

}  // namespace

std::string MessageOf(const FileOutcome& outcome) {
  if (!outcome.message.empty() || outcome.errorLines.empty()) return outcome.message;
  return outcome.errorLines.back();
}

void StartRunSummary() {
  runSummary = RunSummary();
  runStart = Clock::now();
}

double SecondsOfRun() {
  return std::chrono::duration<double>(Clock::now() - runStart).count();
}

RunSummary SummaryOfRun() {
  RunSummary summary = runSummary;
  summary.seconds = SecondsOfRun();
  return summary;
}

std::string SummaryText(const RunSummary& summary) {
  std::string text = "nek2travix: " + std::to_string(summary.files) + " files";
  for (size_t i = 0; i < kFileStatuses; ++i)
    text += ", " + std::to_string(summary.byStatus[i]) + " " + kStatusNames[i].words;
  char seconds[32];
  snprintf(seconds, sizeof seconds, ", %.1f s\n", summary.seconds);
  return text + seconds;
}

void OpenRunLog(const std::string& path) {
  logPath = path;
  const int named = DescriptorNamed(path);
  logDescriptor = named >= 0 ? runLogCalls.duplicate(named)
                             : runLogCalls.open(path.c_str(),
                                                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY,
                                                0666);
  if (logDescriptor < 0) SayLogFailure(errno);
}

void PrintAndRecordOutcome(const RunOptions& options, const wxString& name,
                           const FileOutcome& outcome) {
  CountFile(runSummary, outcome.status);
  PrintOutcome(outcome, options.quietConsole);
  if (logDescriptor >= 0) WriteLogLine(FileLogLine(options, name, outcome));
}

bool EndRunLog() {
  if (logDescriptor >= 0) WriteLogLine(SummaryLogLine(SummaryOfRun()));
  if (logDescriptor >= 0 && runLogCalls.close(logDescriptor) != 0) SayLogFailure(errno);
  logDescriptor = -1;
  const bool intact = logIntact;
  logIntact = true;
  return intact;
}

std::string FileLogLine(const RunOptions& options, const wxString& name,
                        const FileOutcome& outcome) {
  Json line;
  line["type"] = "file";
  SetText(line, "input", NameBytes(name));
  const bool hasOutput = !outcome.outputPath.empty();
  if (hasOutput) {
    SetText(line, "output", outcome.outputPath);
  } else {
    line["output"] = nullptr;
  }
  line["status"] = StatusText(outcome.status);
  SetText(line, "message", MessageOf(outcome));
  const bool onALine = outcome.failureLine != 0;
  line["line"] = onALine ? Json(outcome.failureLine) : Json(nullptr);
  line["line_text"] = outcome.failureLineText ? Json(*outcome.failureLineText) : Json(nullptr);
  if (onALine) {
    SetText(line, "reason", outcome.failureReason);
  } else {
    line["reason"] = nullptr;
  }
  for (const CountKey& count : kCountKeys)
    line[count.key] = outcome.counts.built ? Json(outcome.counts.*count.count) : Json(nullptr);
  line["input_bytes"] = outcome.message.empty() ? Json(nullptr) : Json(outcome.inputBytes);
  line["output_bytes"] = hasOutput ? Json(outcome.outputBytes) : Json(nullptr);
  // Only a file written or checked in this run has had its picture drawn.
  const bool drawn = outcome.unplaced && (outcome.status == FileStatus::kWritten ||
                                          outcome.status == FileStatus::kChecked);
  if (options.drawPictures) line["unplaced"] = drawn ? Json(*outcome.unplaced) : Json(nullptr);
  line["seconds"] = Rounded(outcome.seconds);
  return line.dump();
}

std::string SummaryLogLine(const RunSummary& summary) {
  Json line;
  line["type"] = "summary";
  line["files"] = summary.files;
  for (size_t i = 0; i < kFileStatuses; ++i) line[kStatusNames[i].key] = summary.byStatus[i];
  line["seconds"] = Rounded(summary.seconds);
  return line.dump();
}
