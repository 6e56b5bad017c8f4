#include "records/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "jobs/whole_writing.h"
#include "options/run_options.h"
#include "places/output_clashes.h"
#include "readers/file_names.h"
#include "readers/hex_digits.h"
#include "readers/utf8_text.h"
#include "records/earlier_log.h"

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

std::string Hex(const std::string& bytes) {
  std::string hex;
  for (const char byte : bytes) AppendHexDigits(hex, static_cast<unsigned char>(byte));
  return hex;
}

// The bytes as UTF-8, each byte that is not part of a well-formed
// sequence replaced by U+FFFD, which clears wellFormed.
std::string Utf8Text(const std::string& bytes, bool& wellFormed) {
  std::string text;
  if (!MendUtf8(bytes, text)) wellFormed = false;
  return text;
}

// Sets key to the bytes as UTF-8; the bytes of a text that is not
// well-formed go into key_hex as well.
void SetText(Json& object, const std::string& key, const std::string& bytes) {
  bool wellFormed = true;
  object[key] = Utf8Text(bytes, wellFormed);
  if (!wellFormed) object[key + "_hex"] = Hex(bytes);
}

// Sets key to the array of the texts as UTF-8, and key_hex to that of
// their bytes in hex when one of them is not well-formed.
void SetTexts(Json& object, const std::string& key, const std::vector<std::string>& texts) {
  Json array = Json::array();
  Json hex = Json::array();
  bool wellFormed = true;
  for (const std::string& text : texts) {
    array.push_back(Utf8Text(text, wellFormed));
    hex.push_back(Hex(text));
  }
  object[key] = array;
  if (!wellFormed) object[key + "_hex"] = hex;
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
  return outcome.errorLines.back().text;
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
  if (named < 0) ReadEarlierLog(path);
  logDescriptor = named >= 0 ? runLogCalls.duplicate(named)
                             : runLogCalls.open(path.c_str(),
                                                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY,
                                                0666);
  if (logDescriptor < 0) SayLogFailure(errno);
}

void PrintAndRecordOutcome(const RunOptions& options, const RunInput& input,
                           const FileOutcome& outcome) {
  CountFile(runSummary, outcome.status);
  if (outcome.counts.built) {
    HeldTotals& held = runSummary.held;
    held.places += outcome.counts.places;
    held.transitions += outcome.counts.transitions;
    held.coarsePlaces += outcome.counts.coarsePlaces;
    held.coarseTransitions += outcome.counts.coarseTransitions;
    held.arcs += outcome.counts.arcs;
    held.comments += outcome.counts.comments;
  }
  PrintOutcome(outcome, options.quietConsole);
  if (logDescriptor >= 0) WriteLogLine(FileLogLine(options, input.shownName, outcome));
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
  line["line"] = outcome.failureLine != 0 ? Json(outcome.failureLine) : Json(nullptr);
  line["line_text"] = outcome.failureLineText ? Json(*outcome.failureLineText) : Json(nullptr);
  if (!outcome.failureReason.empty()) {
    SetText(line, "reason", outcome.failureReason);
  } else {
    line["reason"] = nullptr;
  }
  std::vector<std::string> warnings;
  for (const ErrorLine& said : outcome.errorLines)
    if (said.warningAt != 0) warnings.push_back(WarningText(said));
  SetTexts(line, "warnings", warnings);
  for (const CountKey& count : kCountKeys)
    line[count.key] = outcome.counts.built ? Json(outcome.counts.*count.count) : Json(nullptr);
  line["input_bytes"] = outcome.message.empty() ? Json(nullptr) : Json(outcome.inputBytes);
  line["input_mtime_ns"] = outcome.inputModified ? Json(*outcome.inputModified) : Json(nullptr);
  line["output_bytes"] =
      hasOutput && OutputBytesKnown(outcome) ? Json(outcome.outputBytes) : Json(nullptr);
  // A file that failed has no picture drawn in this run.
  const bool drawn = outcome.unplaced && outcome.status != FileStatus::kFailed;
  if (options.drawPictures) line["unplaced"] = drawn ? Json(*outcome.unplaced) : Json(nullptr);
  line["seconds"] = Rounded(outcome.seconds);
  return line.dump();
}

std::string SummaryLogLine(const RunSummary& summary) {
  Json line;
  line["type"] = "summary";
  line["files"] = summary.files;
  for (size_t i = 0; i < kFileStatuses; ++i) line[kStatusNames[i].key] = summary.byStatus[i];
  line["places"] = summary.held.places;
  line["transitions"] = summary.held.transitions;
  line["coarse_places"] = summary.held.coarsePlaces;
  line["coarse_transitions"] = summary.held.coarseTransitions;
  line["arcs"] = summary.held.arcs;
  line["comments"] = summary.held.comments;
  SetTexts(line, "warnings", summary.warnings);
  line["seconds"] = Rounded(summary.seconds);
  return line.dump();
}
