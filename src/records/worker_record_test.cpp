// The records a worker sends, taken back whole and in order from a
// channel's bytes, and every record that does not parse taken as broken.
#include "records/worker_record.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/record_frames.h"

namespace {

// Compares the kind, then only the payload that sent's kind carries, so the fields that kind does
// not use may hold anything in taken. Each check is an EXPECT, so one run shows every field of an
// outcome that differs.
void ExpectSameMessage(const WorkerMessage& taken, const WorkerMessage& sent) {
  EXPECT_EQ(taken.kind, sent.kind);
  if (sent.kind == WorkerMessage::Kind::kEstimate) {
    EXPECT_EQ(taken.memoryEstimate, sent.memoryEstimate);
    return;
  }
  if (sent.kind == WorkerMessage::Kind::kTemporaryFile) {
    EXPECT_EQ(taken.temporaryFile, sent.temporaryFile);
    return;
  }
  EXPECT_EQ(taken.outcome.status, sent.outcome.status);
  EXPECT_EQ(taken.outcome.consoleName, sent.outcome.consoleName);
  EXPECT_EQ(taken.outcome.message, sent.outcome.message);
  EXPECT_EQ(taken.outcome.errorLines, sent.outcome.errorLines);
  EXPECT_EQ(taken.outcome.failureLine, sent.outcome.failureLine);
  EXPECT_EQ(taken.outcome.failureReason, sent.outcome.failureReason);
  EXPECT_EQ(taken.outcome.unread, sent.outcome.unread);
  // An absent text and an empty one compare as different, so a line that was empty must not come
  // back as no line.
  EXPECT_EQ(taken.outcome.failureLineText, sent.outcome.failureLineText);
  EXPECT_EQ(taken.outcome.failedPath, sent.outcome.failedPath);
  EXPECT_EQ(taken.outcome.outputPath, sent.outcome.outputPath);
  const DocumentCounts& got = taken.outcome.counts;
  const DocumentCounts& want = sent.outcome.counts;
  EXPECT_EQ(got.built, want.built);
  // The counts are compared as one list, so a failure prints them side by side and two that
  // changed places show at once.
  EXPECT_EQ((std::vector<uint64_t>{got.places, got.transitions, got.coarsePlaces,
                                   got.coarseTransitions, got.arcs, got.comments, got.graphics}),
            (std::vector<uint64_t>{want.places, want.transitions, want.coarsePlaces,
                                   want.coarseTransitions, want.arcs, want.comments,
                                   want.graphics}));
  EXPECT_EQ(taken.outcome.inputBytes, sent.outcome.inputBytes);
  EXPECT_EQ(taken.outcome.inputModified, sent.outcome.inputModified);
  EXPECT_EQ(taken.outcome.outputBytes, sent.outcome.outputBytes);
  // Compared exactly, not nearly: the times are to come back as the same double, for 1e-9 and
  // 1e300 as well as for 0.25.
  EXPECT_EQ(taken.outcome.seconds, sent.outcome.seconds);
  EXPECT_EQ(taken.outcome.unplaced, sent.outcome.unplaced);
  EXPECT_EQ(taken.outcome.notDatedBack, sent.outcome.notDatedBack);
  EXPECT_EQ(taken.outcome.consoleOnStandardError, sent.outcome.consoleOnStandardError);
}

TEST(WorkerRecord, MessagesAreTakenOnlyOnceWholeAndInOrder) {
  static const FileOutcome kOutcomes[] = {
      {FileStatus::kWritten,
       "a.nek",
       "-> 'a.nek.tvnek'",
       false,
       0,
       "",
       "",
       {},
       "a.nek.tvnek",
       {true, 1, 2, 3, 4, 5, 6, 7},
       100,
       INT64_MAX,
       2000,
       0.25,
       3,
       true,
       false,
       std::nullopt},
      {FileStatus::kFailed,
       "b.nek",
       "Out of memory!",
       false,
       0,
       "out",
       "",
       {{"nek2travix: b.nek: out", 19}},
       "",
       {},
       0,
       std::nullopt,
       0,
       0,
       std::nullopt,
       false,
       false,
       std::nullopt},
      {FileStatus::kUpToDate, "", "", false, 0, "", "", {}, "x/y.tvnek", {}, 1, -1, 1, 1e-9, 0, false,
       false, std::nullopt},
      {FileStatus::kFailed,
       std::string("\0\xff.nek", 6),
       "No V4.3 nek file!",
       false,
       1,
       "first line",
       std::string("\0\xff.tvnek", 8),
       {{""}, {std::string("\xe9\0", 2)}},
       std::string("\0\xff.tvnek", 8),
       {},
       3,
       std::nullopt,
       0,
       0,
       std::nullopt,
       false,
       false,
       std::string("\xff\xfe\0", 3)},
      {FileStatus::kChecked,
       "c.nek",
       "error in line 4294967301.",
       true,
       4294967301u,
       "arc graphics line does not match",
       "",
       {},
       "c.nek.tvnek",
       {true, 0, 0, 0, 0, 0, 0, UINT64_MAX},
       UINT64_MAX,
       INT64_MIN,
       0,
       1e300,
       UINT64_MAX - 1,
       false,
       false,
       ""},
  };
  // The last path holds a zero byte, quotes and a line break; its length of 20 counts them all,
  // the zero byte in front included.
  static const std::string kPaths[] = {
      "./.nek2travix-Ab3dE9",
      "nets/deep/.nek2travix-0z0z0z",
      std::string("\0\xff 'T'/.nek2travix-\n", 20),
  };
  static const uint64_t kEstimates[] = {0, 20 << 20, UINT64_MAX};
  // As a worker sends them: a file's estimate, its temporary file, if any,
  // then its outcome.
  std::vector<std::pair<std::string, WorkerMessage>> sent;
  // Five outcomes, but three estimates and three paths: the first three files send three messages
  // each and the last two only an outcome, eleven in all.
  for (size_t i = 0; i < std::size(kOutcomes); ++i) {
    if (i < std::size(kEstimates)) {
      WorkerMessage message;
      message.kind = WorkerMessage::Kind::kEstimate;
      message.memoryEstimate = kEstimates[i];
      sent.emplace_back(EstimateMessage(kEstimates[i]), message);
    }
    if (i < std::size(kPaths)) {
      WorkerMessage message;
      message.kind = WorkerMessage::Kind::kTemporaryFile;
      message.temporaryFile = kPaths[i];
      sent.emplace_back(TemporaryFileMessage(kPaths[i]), message);
    }
    // The kind is left at its default, kOutcome.
    WorkerMessage message;
    message.outcome = kOutcomes[i];
    sent.emplace_back(OutcomeMessage(kOutcomes[i]), message);
  }
  std::string all;
  for (const auto& [bytes, message] : sent) {
    SCOPED_TRACE(message.temporaryFile + message.outcome.message);
    std::string received;
    WorkerMessage taken;
    size_t whole = 0;
    // Handed over byte by byte, starting from none, so every shorter beginning of the message must
    // be answered with kNotWhole. The ASSERT keeps a message that never becomes whole from being
    // read past its end.
    while (TakeWorkerMessage(received, taken) == MessageTaking::kNotWhole) {
      ASSERT_LT(whole, bytes.size());
      received += bytes[whole++];
    }
    // Equal only if the last byte, and no earlier one, ended the loop.
    EXPECT_EQ(whole, bytes.size());
    EXPECT_EQ(received, "");
    ExpectSameMessage(taken, message);
    all += bytes;
  }
  // Received at once, with the start of one more: taken one after another,
  // and the start stays for later.
  const std::string start = sent[1].first.substr(0, 5);
  // The start is five bytes of the second message, fewer than the eight that stand ahead of a
  // record, so not even its length has arrived.
  std::string received = all + start;
  for (const auto& [bytes, message] : sent) {
    WorkerMessage taken;
    ASSERT_EQ(TakeWorkerMessage(received, taken), MessageTaking::kWhole);
    ExpectSameMessage(taken, message);
  }
  EXPECT_EQ(received, start);
  // What stays behind is still the beginning of a message, not a broken one.
  WorkerMessage none;
  EXPECT_EQ(TakeWorkerMessage(received, none), MessageTaking::kNotWhole);
}

TEST(WorkerRecord, RecordThatDoesNotParseIsBroken) {
  FileOutcome outcome;
  outcome.message = "-> 'a.nek.tvnek'";
  const std::string whole = OutcomeMessage(outcome);
  // The record with the value of key in its outcome changed.
  auto changed = [&whole](const char* key, const nlohmann::json& value) {
    // The first eight bytes of a message are not part of its CBOR record, so they are cut off
    // before parsing, and Frame puts new ones ahead of the changed record. That way only the value
    // is wrong, not the frame around it.
    nlohmann::json record = nlohmann::json::from_cbor(whole.substr(sizeof(uint64_t)));
    // The key must be one the outcome has: operator[] would add an unknown one and leave the value
    // meant to change as it was.
    record["outcome"][key] = value;
    const std::vector<uint8_t> bytes = nlohmann::json::to_cbor(record);
    return Frame(std::string(bytes.begin(), bytes.end()));
  };
  const struct {
    const char* what;
    std::string bytes;
  } kBroken[] = {
      {"truncated", Truncated(whole)},
      {"garbled", Garbled(whole)},
      {"empty", Frame("")},
      {"a temporary file cut short", Truncated(TemporaryFileMessage("./.nek2travix-Ab3dE9"))},
      {"no such status", changed("status", kFileStatuses)},
      {"a message of text", changed("message", "text, not bytes")},
      {"lines of text", changed("error_lines", {"text, not bytes"})},
      {"a warning past the end of its line",
       changed("error_lines", {{nlohmann::json::binary({'a', 'b'}), 3}})},
      {"a time of text", changed("input_modified", "1970")},
      {"a time beyond nanoseconds that fit", changed("input_modified", UINT64_MAX)},
      {"a record of neither kind", Frame(std::string("\xa0", 1))},
  };
  // A whole record follows each broken one. Exactly that record must remain, so a broken record is
  // taken off to the end of its frame and no further.
  for (const auto& row : kBroken) {
    SCOPED_TRACE(row.what);
    std::string received = row.bytes + whole;
    WorkerMessage message;
    EXPECT_EQ(TakeWorkerMessage(received, message), MessageTaking::kBroken);
    EXPECT_EQ(received, whole);
  }
  // The counterpart of the rows above: a status that exists, put in by the same helper, is taken,
  // so it is the values there and not the rewriting that break a record.
  std::string received = changed("status", static_cast<uint64_t>(FileStatus::kChecked));
  WorkerMessage message;
  ASSERT_EQ(TakeWorkerMessage(received, message), MessageTaking::kWhole);
  EXPECT_EQ(message.outcome.status, FileStatus::kChecked);
}

}  // namespace
