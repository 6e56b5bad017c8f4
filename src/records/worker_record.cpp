/*
 * Turns what a worker has to tell into framed CBOR messages and takes them apart again at the
 * receiving end. Framed builds each message, and TakeWorkerMessage removes one from the front of
 * the received bytes and hands its value to the Take function for its type. The keys and value
 * types written here must match the ones the Take functions ask for, since a missing key or
 * another type makes the message broken. Absent values travel as null under their key, so that
 * absence can be told from a damaged record.
 */
#include "records/worker_record.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Each message is its size, in the bytes of a uint64_t, then a CBOR map
// with one key: the peak expected of the file a worker has read, the
// named temporary file it is about to write, or the outcome of the file it
// has converted. Texts and names are byte strings, since they need not be
// UTF-8.
const char kMemoryEstimateKey[] = "memory_estimate";
const char kTemporaryFileKey[] = "temporary_file";
const char kOutcomeKey[] = "outcome";

// TakeBytes accepts nothing but a binary value, so a text written as a plain JSON string would
// make the message broken.
Json Bytes(const std::string& text) {
  return Json::binary(Json::binary_t::container_type(text.begin(), text.end()));
}

// The size leaves out its own bytes and is copied in the machine's byte order, so both ends must
// run on the same kind of machine.
std::string Framed(const Json& record) {
  const std::vector<uint8_t> bytes = Json::to_cbor(record);
  const uint64_t size = bytes.size();
  std::string message(reinterpret_cast<const char*>(&size), sizeof size);
  message.append(bytes.begin(), bytes.end());
  return message;
}

// Each Take reads the value of key in record into its last argument; false
// when the record has no such value or one of another type.
bool TakeBytes(const Json& record, const char* key, std::string& text) {
  const auto found = record.find(key);
  if (found == record.end() || !found->is_binary()) return false;
  const Json::binary_t& bytes = found->get_binary();
  text.assign(bytes.begin(), bytes.end());
  return true;
}

// Negative numbers and floats are refused here rather than converted by get.
bool TakeNumber(const Json& record, const char* key, uint64_t& number) {
  const auto found = record.find(key);
  if (found == record.end() || !found->is_number_unsigned()) return false;
  number = found->get<uint64_t>();
  return true;
}

bool TakeFlag(const Json& record, const char* key, bool& flag) {
  const auto found = record.find(key);
  if (found == record.end() || !found->is_boolean()) return false;
  flag = found->get<bool>();
  return true;
}

// A double holding a whole number, such as 2.0, is still written as a CBOR float, so an integer
// under this key is refused.
bool TakeSeconds(const Json& record, const char* key, double& seconds) {
  const auto found = record.find(key);
  if (found == record.end() || !found->is_number_float()) return false;
  seconds = found->get<double>();
  return true;
}

// Each line is its bytes and where the text of a warning begins in them.
bool TakeLines(const Json& record, const char* key, std::vector<ErrorLine>& lines) {
  // Lines are appended, so the vector must come in empty; after a failure it keeps those read
  // before the bad one.
  const auto found = record.find(key);
  if (found == record.end() || !found->is_array()) return false;
  for (const Json& line : *found) {
    if (!line.is_array() || line.size() != 2 || !line[0].is_binary() ||
        !line[1].is_number_unsigned())
      return false;
    const Json::binary_t& bytes = line[0].get_binary();
    const uint64_t warningAt = line[1].get<uint64_t>();
    // The offset may equal the size, which leaves no warning text: a line of 10 bytes may carry 10
    // but not 11.
    if (warningAt > bytes.size()) return false;
    lines.push_back({std::string(bytes.begin(), bytes.end()), static_cast<size_t>(warningAt)});
  }
  return true;
}

// Null succeeds and leaves time as it came in, so the caller must pass one that is empty.
bool TakeTime(const Json& record, const char* key, std::optional<int64_t>& time) {
  const auto found = record.find(key);
  if (found == record.end()) return false;
  if (found->is_null()) return true;
  // CBOR gives a time of zero or more back as unsigned and an earlier one as signed, and
  // is_number_integer holds for both. The unsigned one must also fit in int64_t: 2^63 - 1 is
  // taken, 2^63 is refused.
  if (!found->is_number_integer() ||
      (found->is_number_unsigned() &&
       found->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())))
    return false;
  time = found->get<int64_t>();
  return true;
}

// The counts carry no names: the place in the array decides which member is filled, in the order
// of kCountKeys. Both ends therefore need the same table, and an array of another length is
// refused.
bool TakeCounts(const Json& record, const char* key, DocumentCounts& counts) {
  const auto found = record.find(key);
  if (found == record.end()) return false;
  if (found->is_null()) return true;
  if (!found->is_array() || found->size() != std::size(kCountKeys)) return false;
  for (size_t i = 0; i < std::size(kCountKeys); ++i) {
    if (!(*found)[i].is_number_unsigned()) return false;
    counts.*kCountKeys[i].count = (*found)[i].get<uint64_t>();
  }
  // Set last, so counts that were read only in part are not marked as built.
  counts.built = true;
  return true;
}

// Null and 0 stay apart: null leaves unplaced without a value, 0 gives it the value 0.
bool TakeUnplaced(const Json& record, const char* key, std::optional<uint64_t>& unplaced) {
  const auto found = record.find(key);
  if (found == record.end()) return false;
  if (found->is_null()) return true;
  if (!found->is_number_unsigned()) return false;
  unplaced = found->get<uint64_t>();
  return true;
}

bool TakeLineText(const Json& record, const char* key, std::optional<std::string>& text) {
  const auto found = record.find(key);
  if (found == record.end()) return false;
  if (found->is_null()) return true;
  // TakeBytes needs a string to fill, so an empty one is made first; an empty line thus stays
  // distinct from no line.
  text.emplace();
  return TakeBytes(record, key, *text);
}

bool TakeOutcome(const Json& record, FileOutcome& outcome) {
  uint64_t status = 0;
  uint64_t line = 0;
  // The status is checked against kFileStatuses before the cast, so no number outside the
  // enumeration becomes a FileStatus.
  if (!record.is_object() || !TakeNumber(record, "status", status) || status >= kFileStatuses ||
      !TakeNumber(record, "failure_line", line))
    return false;
  outcome.status = static_cast<FileStatus>(status);
  outcome.failureLine = line;
  // The chain stops at the first value that cannot be taken and leaves the outcome partly filled,
  // so it may be used only when this returns true. Keys not asked for are ignored.
  return TakeBytes(record, "console_name", outcome.consoleName) &&
         TakeBytes(record, "message", outcome.message) &&
         TakeFlag(record, "console_on_standard_error", outcome.consoleOnStandardError) &&
         TakeLineText(record, "failure_line_text", outcome.failureLineText) &&
         TakeBytes(record, "failure_reason", outcome.failureReason) &&
         TakeBytes(record, "failed_path", outcome.failedPath) &&
         TakeLines(record, "error_lines", outcome.errorLines) &&
         TakeBytes(record, "output_path", outcome.outputPath) &&
         TakeCounts(record, "counts", outcome.counts) &&
         TakeNumber(record, "input_bytes", outcome.inputBytes) &&
         TakeTime(record, "input_modified", outcome.inputModified) &&
         TakeNumber(record, "output_bytes", outcome.outputBytes) &&
         TakeSeconds(record, "seconds", outcome.seconds) &&
         TakeUnplaced(record, "unplaced", outcome.unplaced) &&
         TakeFlag(record, "not_dated_back", outcome.notDatedBack) &&
         TakeFlag(record, "unread", outcome.unread);
}

}  // namespace

std::string TemporaryFileMessage(const std::string& path) {
  return Framed({{kTemporaryFileKey, Bytes(path)}});
}

// Every key is written for every outcome, since the Take functions fail on a missing one. A new
// field needs a line here and one in TakeOutcome.
std::string OutcomeMessage(const FileOutcome& outcome) {
  Json lines = Json::array();
  for (const ErrorLine& line : outcome.errorLines)
    lines.push_back(Json::array({Bytes(line.text), static_cast<uint64_t>(line.warningAt)}));
  // Stays null when no document was built, which makes TakeCounts leave built as it was.
  Json counts = nullptr;
  if (outcome.counts.built) {
    counts = Json::array();
    for (const CountKey& count : kCountKeys) counts.push_back(outcome.counts.*count.count);
  }
  return Framed({{kOutcomeKey,
                  {{"status", static_cast<uint64_t>(outcome.status)},
                   {"console_name", Bytes(outcome.consoleName)},
                   {"message", Bytes(outcome.message)},
                   {"console_on_standard_error", outcome.consoleOnStandardError},
                   {"failure_line", outcome.failureLine},
                   {"failure_line_text", outcome.failureLineText
                                             ? Bytes(*outcome.failureLineText)
                                             : Json(nullptr)},
                   {"failure_reason", Bytes(outcome.failureReason)},
                   {"failed_path", Bytes(outcome.failedPath)},
                   {"error_lines", lines},
                   {"output_path", Bytes(outcome.outputPath)},
                   {"counts", counts},
                   {"input_bytes", outcome.inputBytes},
                   {"input_modified",
                    outcome.inputModified ? Json(*outcome.inputModified) : Json(nullptr)},
                   {"output_bytes", outcome.outputBytes},
                   {"seconds", outcome.seconds},
                   {"unplaced", outcome.unplaced ? Json(*outcome.unplaced) : Json(nullptr)},
                   {"not_dated_back", outcome.notDatedBack},
                   {"unread", outcome.unread}}}});
}

// An estimate of 5 makes 18 bytes of CBOR: 1 for the map, 16 for the key with its length and 1 for
// the number. With the 8 bytes of the size, the message has 26.
std::string EstimateMessage(uint64_t bytes) { return Framed({{kMemoryEstimateKey, bytes}}); }

// Takes at most one message, so a caller repeats it until kNotWhole to empty the buffer. On
// kNotWhole received is unchanged, and more bytes can be appended to it.
MessageTaking TakeWorkerMessage(std::string& received, WorkerMessage& message) {
  uint64_t size = 0;
  if (received.size() < sizeof size) return MessageTaking::kNotWhole;
  std::memcpy(&size, received.data(), sizeof size);
  // Subtracting cannot wrap after the check above, whereas adding to a huge size could. With 20 of
  // 26 bytes received, 18 > 12 and the message is not whole.
  if (size > received.size() - sizeof size) return MessageTaking::kNotWhole;
  // The last two arguments demand that the CBOR fill the frame exactly and turn errors into a
  // discarded value instead of an exception. That value is no object, so it ends as kBroken below.
  const Json record = Json::from_cbor(received.begin() + sizeof size,
                                      received.begin() + sizeof size + size, true, false);
  // Removed before its content is judged, so a broken message is consumed as well and the next one
  // starts at the front.
  received.erase(0, sizeof size + size);
  // Clears what an earlier message left, since null values leave their fields untouched and lines
  // are appended.
  message = WorkerMessage();
  if (!record.is_object() || record.size() != 1) return MessageTaking::kBroken;
  // Stays false when the one key is none of the three known, which makes the message broken.
  bool taken = false;
  if (record.contains(kMemoryEstimateKey)) {
    message.kind = WorkerMessage::Kind::kEstimate;
    taken = TakeNumber(record, kMemoryEstimateKey, message.memoryEstimate);
  } else if (record.contains(kTemporaryFileKey)) {
    message.kind = WorkerMessage::Kind::kTemporaryFile;
    taken = TakeBytes(record, kTemporaryFileKey, message.temporaryFile);
  } else if (record.contains(kOutcomeKey)) {
    // The kind stays the one WorkerMessage() starts with. The key was checked by contains first,
    // because operator[] on a constant object must not be given a missing key.
    taken = TakeOutcome(record[kOutcomeKey], message.outcome);
  }
  return taken ? MessageTaking::kWhole : MessageTaking::kBroken;
}

