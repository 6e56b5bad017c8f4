#include "records/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "options/run_options.h"
#include "readers/file_names.h"
#include "places/output_clashes.h"
#include "jobs/signals.h"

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

// The lead bytes of well-formed UTF-8 sequences, each range with the
// length of its sequences and the range its second byte must lie in; every
// later byte lies in 0x80 to 0xBF.
struct Utf8Lead {
  unsigned char first;
  unsigned char last;
  size_t length;
  unsigned char secondLow;
  unsigned char secondHigh;
};

const Utf8Lead kUtf8Leads[] = {
    {0x00, 0x7F, 1, 0, 0},       {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// The length of the well-formed UTF-8 sequence at bytes[at]; 0 when none
// starts there.
size_t Utf8SequenceAt(const std::string& bytes, size_t at) {
  const unsigned char lead = bytes[at];
  for (const Utf8Lead& range : kUtf8Leads) {
    if (lead < range.first || lead > range.last) continue;
    if (bytes.size() - at < range.length) return 0;
    for (size_t i = 1; i < range.length; ++i) {
      const unsigned char next = bytes[at + i];
      const unsigned char low = i == 1 ? range.secondLow : 0x80;
      const unsigned char high = i == 1 ? range.secondHigh : 0xBF;
      if (next < low || next > high) return 0;
    }
    return range.length;
  }
  return 0;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char byte : bytes) {
    hex += kDigits[static_cast<unsigned char>(byte) >> 4];
    hex += kDigits[static_cast<unsigned char>(byte) & 0xF];
  }
  return hex;
}

// Sets key to the bytes as UTF-8, each byte that is not part of a
// well-formed sequence replaced by U+FFFD; the bytes of such a text go
// into key_hex as well.
void SetText(Json& object, const std::string& key, const std::string& bytes) {
  std::string text;
  bool wellFormed = true;
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = Utf8SequenceAt(bytes, at);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      wellFormed = false;
      ++at;
      continue;
    }
    text.append(bytes, at, length);
    at += length;
  }
  object[key] = text;
  if (!wellFormed) object[key + "_hex"] = Hex(bytes);
}

double Rounded(double seconds) { return std::round(seconds * 1e6) / 1e6; }

void SayLogFailure(int error) {
  WriteStandardError("nek2travix: " + NameFromBytes(logPath.c_str()) + ": " +
                     NameFromBytes(std::strerror(error)) + "\n");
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
  const std::string bytes = line + "\n";
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t count =
        runLogCalls.write(logDescriptor, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR && recordedSignal != 0) {
      CloseLog();
      return;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      SayLogFailure(count < 0 ? errno : EIO);
      CloseLog();
      return;
    }
    done += count;
  }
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
