// The earlier log a rerun reads before the log replaces it: the last line
// for a file that did not fail with the same input, output, input bytes and
// time gives what it said; lines of no log and hostile ones are passed over
// within their length; its system calls, each made to fail in turn, are said
// and the log replaced all the same.
#include "records/earlier_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "options/run_options.h"
#include "readers/file_names.h"
#include "records/run_log.h"
#include "support/program_runner.h"

namespace {

// Counts the calls of a call made to fail.
int callsMade = 0;

// What a rerun takes from an earlier log at work/run.jsonl holding earlier
// for the file a.nek (or its input), up to date with its document out/a.nek.tvnek,
// 345 bytes of time 1000; what standard error said, and the log after the run.
struct Rerun {
  FileOutcome outcome;
  std::string standardError;
  std::vector<std::string> log;
};

Rerun RerunAfter(const std::string& earlier, const std::string& input = "a.nek") {
  TemporaryDirectory work;
  const std::string path = work / "run.jsonl";
  WriteFileBytes(path, earlier);
  Rerun rerun;
  rerun.outcome.status = FileStatus::kUpToDate;
  rerun.outcome.message = "-> 'a.nek.tvnek' (up to date)";
  rerun.outcome.outputPath = "out/a.nek.tvnek";
  rerun.outcome.inputBytes = 345;
  rerun.outcome.inputModified = 1000;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  StartRunSummary();
  OpenRunLog(path);
  TakeEarlierRecord(input, rerun.outcome);
  EndRunLog();
  fflush(stdout);
  ::testing::internal::GetCapturedStdout();
  rerun.standardError = ::testing::internal::GetCapturedStderr();
  rerun.log = Lines(ReadFileBytes(path));
  return rerun;
}

// The line an earlier run wrote for input, converted with --svg into
// output with places places and unplaced drawings, or failed.
std::string EarlierLine(const std::string& input, const std::string& output, uint64_t places,
                        uint64_t unplaced, uint64_t inputBytes = 345, int64_t modified = 1000,
                        FileStatus status = FileStatus::kWritten) {
  FileOutcome outcome;
  outcome.status = status;
  outcome.message = "-> 'a.nek.tvnek'";
  outcome.outputPath = output;
  outcome.counts = {true, places, 2, 3, 4, 5, 6, 7};
  outcome.outputBytes = 100 + places;
  outcome.inputBytes = inputBytes;
  outcome.inputModified = modified;
  outcome.unplaced = unplaced;
  RunOptions options;
  options.drawPictures = true;
  return FileLogLine(options, NameFromBytes(input.c_str()), outcome) + "\n";
}

// The last line of the earlier log for a file that did not fail with the
// same input, output, input bytes and time gives its counts, document
// bytes and unplaced drawings; names are matched on their bytes; lines
// that are no JSON object are passed over, and a log of which no line is
// one is said and replaced; no line of a hostile log takes more than its
// length, nor makes the run fail.
TEST(EarlierLog, RerunTakesWhatTheLastMatchingLineOfTheEarlierLogSaid) {
  const std::string good = EarlierLine("a.nek", "out/a.nek.tvnek", 5, 2);
  static const std::string kNoObject = ": earlier log not read (no line of it is a log line)\n";
  const struct {
    const char* what;
    std::string earlier;
    std::string input;
    // The places taken, 0 for none taken; whether standard error says
    // the log was not read.
    uint64_t places;
    bool said;
  } kCases[] = {
      {"one line", good, "a.nek", 5, false},
      {"the last of two", good + EarlierLine("a.nek", "out/a.nek.tvnek", 7, 0), "a.nek", 7, false},
      {"the summary after it", good + SummaryLogLine(RunSummary()) + "\n", "a.nek", 5, false},
      {"a failed one after it",
       good + EarlierLine("a.nek", "out/a.nek.tvnek", 9, 0, 345, 1000, FileStatus::kFailed),
       "a.nek", 5, false},
      {"another time", EarlierLine("a.nek", "out/a.nek.tvnek", 5, 2, 345, 999), "a.nek", 0, false},
      {"another size", EarlierLine("a.nek", "out/a.nek.tvnek", 5, 2, 344), "a.nek", 0, false},
      {"another document", EarlierLine("a.nek", "a.nek.tvnek", 5, 2), "a.nek", 0, false},
      {"another input", good, "b.nek", 0, false},
      {"a line without a time, as logs had before",
       "{\"type\":\"file\",\"input\":\"a.nek\",\"output\":\"out/a.nek.tvnek\",\"status\":"
       "\"written\",\"places\":5,\"transitions\":0,\"coarse_places\":0,\"coarse_transitions\":0,"
       "\"arcs\":0,\"comments\":0,\"graphics\":0,\"input_bytes\":345,\"output_bytes\":1}\n",
       "a.nek", 0, false},
      {"a name of Latin-1, by its bytes", EarlierLine("a\xe9.nek", "out/a.nek.tvnek", 5, 2),
       "a\xe9.nek", 5, false},
      {"another name of the same text", EarlierLine("a\xe9.nek", "out/a.nek.tvnek", 5, 2),
       "a\xef\xbf\xbd.nek", 0, false},
      {"lines of garbage around it", "garbage\n\x01\xff{\n" + good + "[1,2\n\n{\"type\":", "a.nek",
       5, false},
      {"a line cut short", good.substr(0, good.size() - 10), "a.nek", 0, true},
      {"nothing", "", "a.nek", 0, false},
      {"empty lines", "\n\n", "a.nek", 0, false},
      {"garbage only", "garbage\n42\n[]\n", "a.nek", 0, true},
      {"nesting without end, then the line", std::string(1 << 20, '[') + "\n" + good, "a.nek", 5,
       false},
      {"nesting in an object", "{\"type\":{\"a\":{\"b\":[[[1]]]}}}\n", "a.nek", 0, true},
      {"a line too long, then the line",
       "{\"type\":\"" + std::string(3 << 20, 'x') + "\"}\n" + good, "a.nek", 5, false},
      {"a line too long and nothing else", std::string(3 << 20, ' '), "a.nek", 0, true},
      {"bytes of no UTF-8 in a text", "{\"input\":\"\xff\"}\n", "a.nek", 0, true},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    const Rerun rerun = RerunAfter(row.earlier, row.input);
    EXPECT_EQ(rerun.outcome.counts.built, row.places != 0);
    EXPECT_EQ(rerun.outcome.counts.places, row.places);
    EXPECT_EQ(rerun.outcome.outputBytes, row.places == 0 ? 0 : 100 + row.places);
    EXPECT_EQ(rerun.outcome.unplaced.has_value(), row.places != 0);
    if (row.places == 5) {
      EXPECT_EQ(rerun.outcome.unplaced, std::optional<uint64_t>(2));
    }
    EXPECT_EQ(rerun.standardError.find(kNoObject) != std::string::npos, row.said)
        << rerun.standardError;
    if (!row.said) {
      EXPECT_EQ(rerun.standardError, "");
    }
    ASSERT_EQ(rerun.log.size(), 1u) << "the earlier log is replaced";
    EXPECT_EQ(nlohmann::json::parse(rerun.log[0]).at("type"), "summary");
  }
}

// An earlier log that cannot be opened, looked at or read is said, none of
// it used, and replaced; one that is no regular file is not read.
TEST(EarlierLog, EarlierLogThatCannotBeReadIsSaidAndReplaced) {
  const std::string good = EarlierLine("a.nek", "out/a.nek.tvnek", 5, 2);
  const struct {
    const char* what;
    void (*breakCall)(EarlierLogCalls& calls);
    const char* said;
  } kCases[] = {
      {"open",
       [](EarlierLogCalls& c) {
         c.open = [](const char*, int) {
           ++callsMade;
           errno = EACCES;
           return -1;
         };
       },
       "Permission denied"},
      {"look at",
       [](EarlierLogCalls& c) {
         c.descriptorStatus = [](int, struct stat*) {
           ++callsMade;
           errno = EIO;
           return -1;
         };
       },
       "Input/output error"},
      {"read, after a piece",
       [](EarlierLogCalls& c) {
         c.read = [](int descriptor, void* bytes, size_t) -> ssize_t {
           if (++callsMade == 1) return read(descriptor, bytes, 1);
           errno = EIO;
           return -1;
         };
       },
       "Input/output error"},
      {"a device in its place",
       [](EarlierLogCalls& c) {
         c.status = [](const char* path, struct stat* status) {
           ++callsMade;
           const int result = stat(path, status);
           status->st_mode = (status->st_mode & ~S_IFMT) | S_IFCHR;
           return result;
         };
       },
       nullptr},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    const EarlierLogCalls saved = earlierLogCalls;
    row.breakCall(earlierLogCalls);
    callsMade = 0;
    const Rerun rerun = RerunAfter(good);
    earlierLogCalls = saved;
    EXPECT_GT(callsMade, 0) << "the call was never made";
    EXPECT_FALSE(rerun.outcome.counts.built);
    EXPECT_FALSE(rerun.outcome.unplaced.has_value());
    const std::string said = row.said == nullptr ? "" : std::string(row.said);
    EXPECT_EQ(rerun.standardError.empty(), said.empty()) << rerun.standardError;
    if (!said.empty()) {
      EXPECT_NE(rerun.standardError.find("/run.jsonl: earlier log not read (" + said + ")\n"),
                std::string::npos)
          << rerun.standardError;
    }
    EXPECT_EQ(rerun.log.size(), 1u);
  }
}

}  // namespace
