#include "records/earlier_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "jobs/signals.h"
#include "readers/file_names.h"
#include "readers/hex_digits.h"

EarlierLogCalls earlierLogCalls = {
    ::stat, [](const char* path, int flags) { return open(path, flags); }, ::fstat, ::read,
    ::close};

namespace {

// A value of a line of an earlier log that a rerun may take: a count is a
// number from 0 up, a time any number of nanoseconds that fits; kOther for
// a value that it takes none of.
struct LogValue {
  enum class Kind { kNull, kText, kCount, kNegative, kOther };
  explicit LogValue(Kind of = Kind::kOther) : kind(of) {}
  Kind kind;
  std::string text;
  uint64_t count = 0;
  std::optional<int64_t> time;
};

// The keys of a file's line whose values a rerun may take, beside those
// of kCountKeys.
const char* const kEarlierKeys[] = {"type",           "status",      "input",       "input_hex",
                                    "output",         "output_hex",  "input_bytes",
                                    "input_mtime_ns", "output_bytes", "unplaced"};

// Reads one line of an earlier log as the parser walks it, keeping the
// values of kEarlierKeys and kCountKeys at the top of an object. A line that is no
// object, or nests deeper than the arrays of a file's line, is refused as
// soon as that is seen: no line takes more than time and memory in
// proportion to its length.
class EarlierLineReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::map<std::string, LogValue> values;

  bool null() override { return Value(LogValue(LogValue::Kind::kNull)); }
  bool boolean(bool) override { return Value(LogValue()); }
  bool number_integer(number_integer_t number) override {
    LogValue value(LogValue::Kind::kNegative);
    value.time = number;
    return Value(value);
  }
  bool number_unsigned(number_unsigned_t number) override {
    LogValue value(LogValue::Kind::kCount);
    value.count = number;
    if (number <= static_cast<uint64_t>(INT64_MAX)) value.time = static_cast<int64_t>(number);
    return Value(value);
  }
  bool number_float(number_float_t, const string_t&) override { return Value(LogValue()); }
  bool string(string_t& text) override {
    LogValue value(LogValue::Kind::kText);
    if (depth_ == 1 && kept_) value.text = text;
    return Value(value);
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return Open(depth_ == 0); }
  bool key(string_t& name) override {
    kept_ = false;
    for (const char* earlier : kEarlierKeys) kept_ = kept_ || name == earlier;
    for (const CountKey& count : kCountKeys) kept_ = kept_ || name == count.key;
    if (kept_) key_ = name;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(depth_ == 1); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool Value(const LogValue& value) {
    if (depth_ == 0) return false;
    if (depth_ == 1 && kept_) values[key_] = value;
    return true;
  }
  bool Open(bool allowed) {
    if (!allowed) return false;
    if (depth_ == 1 && kept_) values[key_] = LogValue();
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  bool kept_ = false;
  std::string key_;
};

// What an earlier log said of a file that did not fail: its counts,
// built only when its line had them and its document's bytes, and the
// drawings its picture could not place, when its line said.
struct EarlierRecord {
  DocumentCounts counts;
  uint64_t outputBytes = 0;
  std::optional<uint64_t> unplaced;
};

// The earlier log's records by RecordKey, the last line of each.
std::unordered_map<std::string, EarlierRecord> earlierRecords;

std::string RecordKey(const std::string& input, const std::string& output, uint64_t inputBytes,
                      int64_t modified) {
  return std::to_string(input.size()) + ":" + input + std::to_string(output.size()) + ":" +
         output + std::to_string(inputBytes) + ":" + std::to_string(modified);
}

// The name at key, the bytes of key_hex when there are any; false when
// there is none.
bool TakeName(const std::map<std::string, LogValue>& values, const std::string& key,
              std::string& bytes) {
  const auto hex = values.find(key + "_hex");
  if (hex != values.end())
    return hex->second.kind == LogValue::Kind::kText && BytesOfHex(hex->second.text, bytes);
  const auto text = values.find(key);
  if (text == values.end() || text->second.kind != LogValue::Kind::kText) return false;
  bytes = text->second.text;
  return true;
}

const LogValue* ValueOf(const std::map<std::string, LogValue>& values, const char* key,
                        LogValue::Kind kind) {
  const auto found = values.find(key);
  return found != values.end() && found->second.kind == kind ? &found->second : nullptr;
}

// Records what a parsed line of the earlier log says of a file, when it
// is the line of a file that did not fail and names its input, output,
// input bytes and time.
void RecordEarlierLine(const std::map<std::string, LogValue>& values) {
  const LogValue* type = ValueOf(values, "type", LogValue::Kind::kText);
  const LogValue* status = ValueOf(values, "status", LogValue::Kind::kText);
  const LogValue* inputBytes = ValueOf(values, "input_bytes", LogValue::Kind::kCount);
  const auto modified = values.find("input_mtime_ns");
  std::string input;
  std::string output;
  if (type == nullptr || type->text != "file" || status == nullptr ||
      status->text == StatusText(FileStatus::kFailed) || inputBytes == nullptr ||
      modified == values.end() || !modified->second.time || !TakeName(values, "input", input) ||
      !TakeName(values, "output", output))
    return;
  EarlierRecord record;
  const LogValue* outputBytes = ValueOf(values, "output_bytes", LogValue::Kind::kCount);
  record.counts.built = outputBytes != nullptr;
  for (const CountKey& count : kCountKeys) {
    const LogValue* value = ValueOf(values, count.key, LogValue::Kind::kCount);
    if (value == nullptr) record.counts.built = false;
    if (value != nullptr) record.counts.*count.count = value->count;
  }
  if (record.counts.built) record.outputBytes = outputBytes->count;
  const LogValue* unplaced = ValueOf(values, "unplaced", LogValue::Kind::kCount);
  if (unplaced != nullptr) record.unplaced = unplaced->count;
  earlierRecords[RecordKey(input, output, inputBytes->count, *modified->second.time)] = record;
}

// A line of the earlier log longer than this is no line of a log.
constexpr size_t kLongestEarlierLine = size_t{1} << 20;

// The earlier log as it is read, a piece at a time: each of its lines
// that is a log line, a JSON object no deeper than a file's line, is
// recorded and counted, as is every line that is not empty.
class EarlierLogLines {
 public:
  void Take(const char* bytes, size_t size) {
    const char* const end = bytes + size;
    while (bytes < end) {
      const char* newline = static_cast<const char*>(std::memchr(bytes, '\n', end - bytes));
      const char* const partEnd = newline != nullptr ? newline : end;
      const size_t part = partEnd - bytes;
      if (!tooLong_ && line_.size() + part > kLongestEarlierLine) {
        tooLong_ = true;
        line_.clear();
      }
      if (!tooLong_) line_.append(bytes, part);
      if (newline != nullptr) EndLine();
      bytes = partEnd + (newline != nullptr ? 1 : 0);
    }
  }

  void End() {
    if (tooLong_ || !line_.empty()) EndLine();
  }

  // True when the log had lines and none was a log line.
  bool NoneParsed() const { return lines_ > 0 && parsed_ == 0; }

 private:
  void EndLine() {
    ++lines_;
    if (!tooLong_ && !line_.empty()) {
      EarlierLineReader reader;
      if (nlohmann::json::sax_parse(line_.begin(), line_.end(), &reader)) {
        ++parsed_;
        RecordEarlierLine(reader.values);
      }
    }
    if (line_.empty() && !tooLong_) --lines_;
    line_.clear();
    tooLong_ = false;
  }

  std::string line_;
  bool tooLong_ = false;
  uint64_t lines_ = 0;
  uint64_t parsed_ = 0;
};

void SayEarlierLogNotRead(const std::string& path, const std::string& reason) {
  WriteStandardError("nek2travix: " + NameFromBytes(path.c_str()) + ": earlier log not read (" +
                     NameFromBytes(reason.c_str()) + ")\n");
}

}  // namespace

void ReadEarlierLog(const std::string& path) {
  earlierRecords.clear();
  struct stat status;
  if (earlierLogCalls.status(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  const int descriptor =
      earlierLogCalls.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) {
    SayEarlierLogNotRead(path, std::strerror(errno));
    return;
  }
  EarlierLogLines lines;
  int error = 0;
  if (earlierLogCalls.descriptorStatus(descriptor, &status) != 0) error = errno;
  static char buffer[1 << 16];
  while (error == 0 && S_ISREG(status.st_mode)) {
    const ssize_t count = earlierLogCalls.read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
      ActOnEndingSignal();
      continue;
    }
    if (count < 0) error = errno;
    if (count <= 0) break;
    lines.Take(buffer, count);
  }
  earlierLogCalls.close(descriptor);
  lines.End();
  if (error == 0 && !lines.NoneParsed()) return;
  earlierRecords.clear();
  SayEarlierLogNotRead(path, error != 0 ? std::strerror(error) : "no line of it is a log line");
}

void TakeEarlierRecord(const std::string& input, FileOutcome& outcome) {
  if (!outcome.inputModified) return;
  const auto found = earlierRecords.find(
      RecordKey(input, outcome.outputPath, outcome.inputBytes, *outcome.inputModified));
  if (found == earlierRecords.end() || !found->second.counts.built) return;
  outcome.counts = found->second.counts;
  outcome.outputBytes = found->second.outputBytes;
  outcome.unplaced = found->second.unplaced;
}
