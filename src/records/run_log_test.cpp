// The log's lines: every key of a file's line for each kind of outcome,
// names of any bytes as UTF-8 with their bytes in hex where they are none,
// and the summary; the log's system calls, each made to fail in turn, which
// the run says on standard error once while it prints every file all the
// same; and a log named by a descriptor, written from where its offset
// stands.
#include "records/run_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "jobs/signals.h"
#include "options/run_options.h"
#include "places/run_inputs.h"
#include "readers/file_names.h"
#include "support/program_runner.h"

namespace {

// The count keys as FileLogLine writes them when counts.built is false. It has no comma at either
// end, so each line that splices it in brings its own.
const char kNoCounts[] =
    "\"places\":null,\"transitions\":null,\"coarse_"
    "places\":null,\"coarse_transitions\":null,"
    "\"arcs\":null,\"comments\":null,\"graphics\":null";

// The outcome that most cases start from. outputPath, inputModified and unplaced stay unset, so
// output, output_bytes and input_mtime_ns come out as null until a case fills them.
FileOutcome WrittenOutcome() {
  FileOutcome outcome;
  outcome.consoleName = "a.nek";
  outcome.message = "-> 'a.nek.tvnek'";
  outcome.status = FileStatus::kWritten;
  // The leading true is built, without which the numbers would be logged as null. The seven values
  // differ, so two counts swapped under each other's keys would show in the expected line.
  outcome.counts = {true, 1, 2, 3, 4, 5, 6, 7};
  outcome.inputBytes = 345;
  // More digits than the log keeps: times 1e6 this is 12345.6789, which rounds to 12346, so the
  // line says 0.012346.
  outcome.seconds = 0.0123456789;
  return outcome;
}

struct LineCase {
  const char* what;
  // Bytes, turned into a wxString by NameFromBytes. The input key is taken from this and not from
  // the outcome's consoleName, so the two may differ, as in the first case.
  std::string name;
  FileOutcome outcome;
  // Compared as a string and not as parsed JSON, so the order of the keys is checked too; the
  // log's ordered_json keeps them in the order they were set.
  std::string expected;
  // With --svg: the line then tells the drawings the picture drawn in
  // this run could not place.
  bool pictures = false;
};

// Later cases copy the outcomes of earlier ones and change a few fields, so a change to
// withOutput, checked, unwritten or notFound also alters the lines expected of their copies
// further down.
std::vector<LineCase> LineCases() {
  std::vector<LineCase> cases;
  cases.push_back({"written", "nets/a.nek", WrittenOutcome(),
                   "{\"type\":\"file\",\"input\":\"nets/a.nek\",\"output\":null,\"status\":"
                   "\"written\",\"message\":\"-> "
                   "'a.nek.tvnek'\",\"line\":null,\"line_text\":null,\"reason\":null,\"warnings\":[],"
                   "\"places\":1,\"transitions\":2,\"coarse_places\":3,\"coarse_"
                   "transitions\":4,"
                   "\"arcs\":5,\"comments\":6,\"graphics\":7,\"input_bytes\":345,\"input_mtime_ns\":null,"
                   "\"output_bytes\":null,\"seconds\":0.012346}"});

  // The first outcome with an outputPath, which lets output be a string and output_bytes a number.
  FileOutcome withOutput = WrittenOutcome();
  withOutput.outputPath = "out/a.nek.tvnek";
  withOutput.outputBytes = 6789;
  withOutput.status = FileStatus::kUpToDate;
  withOutput.message = "is up to date";
  // Beyond 2^53, so a time that passed through a double on its way into the log would lose its
  // last digits and fail the comparison.
  withOutput.inputModified = 1234567890123456789;
  cases.push_back({"up to date, with its output and time", "a.nek", withOutput,
                   "{\"type\":\"file\",\"input\":\"a.nek\",\"output\":\"out/a.nek.tvnek\","
                   "\"status\":\"up to date\",\"message\":\"is up to date\",\"line\":null,\"line_text\":null,"
                   "\"reason\":null,\"warnings\":[],\"places\":1,\"transitions\":2,\"coarse_places\":3,"
                   "\"coarse_transitions\":4,\"arcs\":5,\"comments\":6,\"graphics\":7,"
                   "\"input_bytes\":345,\"input_mtime_ns\":1234567890123456789,\"output_bytes\":6789,"
                   "\"seconds\":0.012346}"});

  FileOutcome unknown = withOutput;
  // outputBytes is still 6789 here, yet output_bytes is expected to be null: with no counts known,
  // OutputBytesKnown must answer no, and the size is withheld.
  unknown.counts = DocumentCounts();
  cases.push_back({"up to date, of which no earlier log said anything", "a.nek", unknown,
                   "{\"type\":\"file\",\"input\":\"a.nek\",\"output\":\"out/a.nek.tvnek\","
                   "\"status\":\"up to date\",\"message\":\"is up to date\",\"line\":null,\"line_text\":null,"
                   "\"reason\":null,\"warnings\":[]," +
                       std::string(kNoCounts) +
                       ",\"input_bytes\":345,\"input_mtime_ns\":1234567890123456789,"
                       "\"output_bytes\":null,\"seconds\":0.012346}"});

  FileOutcome checked = withOutput;
  checked.status = FileStatus::kChecked;
  // The byte ff occurs in no UTF-8 text, so output shows U+FFFD, which is ef bf bd, in its place,
  // while output_hex keeps the true bytes: 61 ff 2e and on.
  checked.outputPath = "a\xff.tvnek";
  checked.message = "checked";
  cases.push_back({"checked, output of no UTF-8", "a.nek", checked,
                   "{\"type\":\"file\",\"input\":\"a.nek\",\"output\":\"a\xef\xbf\xbd."
                   "tvnek\","
                   "\"output_hex\":\"61ff2e74766e656b\",\"status\":\"checked\",\"message\":"
                   "\"checked\",\"line\":null,\"line_text\":null,\"reason\":null,\"warnings\":[],\"places\":1,\"transitions\":"
                   "2,"
                   "\"coarse_places\":3,\"coarse_transitions\":4,\"arcs\":5,\"comments\":6,"
                   "\"graphics\":7,\"input_bytes\":345,\"input_mtime_ns\":1234567890123456789,"
                   "\"output_bytes\":6789,\"seconds\":0.012346}"});

  // Status and counts keep their defaults: the expected line reads failed, with null for every
  // count.
  FileOutcome onALine;
  // In UTF-8 e9 opens a sequence of three bytes, but a full stop follows, so this one byte is
  // replaced and the text goes on unharmed after it.
  onALine.consoleName = "b\xe9.nek";
  onALine.message = "error in line 3.";
  // Only lines whose warningAt is not 0 go into warnings, so the third, a plain error, must stay
  // out. The two that do are expected without the program and file name in front.
  onALine.errorLines = {
      WarningLine(NameFromBytes("d/b\xe9.nek"), "may need 9 MiB of memory, 8 MiB are available"),
      WarningLine(NameFromBytes("d/b\xe9.nek"), "holds UTF-8 text"),
      {"nek2travix: d/b\xe9.nek:3: place description line does not match"}};
  // Minus one is a real time, just before the epoch. The log asks whether the optional holds a
  // value and not what the value is, so this must not become null.
  onALine.inputModified = -1;
  onALine.failureLine = 3;
  onALine.failureReason = "place description line does not match";
  // This text goes into the JSON without SetText, so it has to be UTF-8 already: dump throws on
  // bytes that are not. The control character is spelled out as a backslash and x01, and JSON
  // doubles that backslash in the expected line.
  onALine.failureLineText = "P {1 \\x01 \xc3\x9c";
  onALine.inputBytes = 40;
  cases.push_back({"failed on a line after two warnings, name of Latin-1", "d/b\xe9.nek", onALine,
                   "{\"type\":\"file\",\"input\":\"d/b\xef\xbf\xbd.nek\",\"input_hex\":"
                   "\"642f62e92e6e656b\",\"output\":null,\"status\":\"failed\",\"message\":"
                   "\"error in line 3.\",\"line\":3,\"line_text\":\"P {1 \\\\x01 \xc3\x9c\","
                   "\"reason\":\"place description line does not match\","
                   "\"warnings\":[\"may need 9 MiB of memory, 8 MiB are available\","
                   "\"holds UTF-8 text\"]," +
                       std::string(kNoCounts) +
                       ",\"input_bytes\":40,\"input_mtime_ns\":-1,\"output_bytes\":null,\"seconds\":0.0}"});

  // A failure that comes after the document was built: the counts and input_bytes are still
  // logged. failureLine is 0, so line is null although there is a reason.
  FileOutcome unwritten = WrittenOutcome();
  unwritten.status = FileStatus::kFailed;
  unwritten.message = "Unable to write 'a.nek.tvnek'!";
  unwritten.failedPath = "a.nek.tvnek";
  unwritten.failureReason = "Permission denied";
  unwritten.errorLines = {{"nek2travix: a.nek.tvnek: Permission denied"}};
  // A whole number of seconds is still a double, so it is written as 2.0 and not as 2.
  unwritten.seconds = 2;
  cases.push_back({"read whole, not written", "a.nek", unwritten,
                   "{\"type\":\"file\",\"input\":\"a.nek\",\"output\":null,\"status\":"
                   "\"failed\","
                   "\"message\":\"Unable to write "
                   "'a.nek.tvnek'!\",\"line\":null,\"line_text\":null,\"reason\":\"Permission denied\",\"warnings\":[],"
                   "\"places\":1,\"transitions\":2,\"coarse_places\":3,\"coarse_"
                   "transitions\":4,"
                   "\"arcs\":5,\"comments\":6,\"graphics\":7,\"input_bytes\":345,\"input_mtime_ns\":null,"
                   "\"output_bytes\":null,\"seconds\":2.0}"});

  // The message is set, so input_bytes is logged as 9 even though nothing was built and the counts
  // are null.
  FileOutcome outOfMemory;
  outOfMemory.consoleName = "big.nek";
  outOfMemory.message = "Out of memory!";
  outOfMemory.failureReason = "the conversion needs more memory than there is";
  outOfMemory.inputBytes = 9;
  cases.push_back({"out of memory", "big.nek", outOfMemory,
                   "{\"type\":\"file\",\"input\":\"big.nek\",\"output\":null,\"status\":"
                   "\"failed\",\"message\":\"Out of "
                   "memory!\",\"line\":null,\"line_text\":null,\"reason\":\"the conversion needs more memory than "
                   "there is\",\"warnings\":[]," +
                       std::string(kNoCounts) +
                       ",\"input_bytes\":9,\"input_mtime_ns\":null,\"output_bytes\":null,\"seconds\":0.0}"});

  // The message stays empty, which has two effects: MessageOf falls back on the last of
  // errorLines, here "gone.nek not found", and input_bytes becomes null.
  FileOutcome notFound;
  notFound.errorLines = {{"Error: can't open file 'gone.nek' (error 2: No such file or directory)"},
                         {"gone.nek not found"}};
  notFound.failureReason = "No such file or directory";
  cases.push_back({"not opened", "gone.nek", notFound,
                   "{\"type\":\"file\",\"input\":\"gone.nek\",\"output\":null,\"status\":"
                   "\"failed\",\"message\":\"gone.nek not "
                   "found\",\"line\":null,\"line_text\":null,\"reason\":\"No such file or directory\",\"warnings\":[]," +
                       std::string(kNoCounts) +
                       ",\"input_bytes\":null,\"input_mtime_ns\":null,\"output_bytes\":null,\"seconds\":0.0}"});

  // The middle of a line from places to input_mtime_ns for the counts of WrittenOutcome. It ends
  // in "null," because the next constant cuts exactly that off to put a time there.
  const std::string counted =
      "\"places\":1,\"transitions\":2,\"coarse_places\":3,\"coarse_transitions\":4,"
      "\"arcs\":5,\"comments\":6,\"graphics\":7,\"input_bytes\":345,\"input_mtime_ns\":null,";
  // As counted, for an input of withOutput's time.
  const std::string countedAtTime =
      counted.substr(0, counted.size() - std::string("null,").size()) + "1234567890123456789,";
  // The cases from here on set pictures. Without that option FileLogLine leaves the unplaced key
  // out altogether; with it the key is always there, as a number or null.
  FileOutcome drawn = WrittenOutcome();
  drawn.unplaced = 2;
  cases.push_back({"written with its picture", "a.nek", drawn,
                   "{\"type\":\"file\",\"input\":\"a.nek\",\"output\":null,\"status\":"
                   "\"written\",\"message\":\"-> 'a.nek.tvnek'\",\"line\":null,\"line_text\":null,\"reason\":null,\"warnings\":[]," +
                       counted + "\"output_bytes\":null,\"unplaced\":2,\"seconds\":0.012346}",
                   true});
  FileOutcome drawnChecked = checked;
  // Zero must be logged as 0 and not as null: it says that a picture was drawn and everything
  // found its place.
  drawnChecked.unplaced = 0;
  cases.push_back({"checked with its picture", "a.nek", drawnChecked,
                   "{\"type\":\"file\",\"input\":\"a.nek\",\"output\":\"a\xef\xbf\xbd.tvnek\","
                   "\"output_hex\":\"61ff2e74766e656b\",\"status\":\"checked\",\"message\":"
                   "\"checked\",\"line\":null,\"line_text\":null,\"reason\":null,\"warnings\":[]," +
                       countedAtTime + "\"output_bytes\":6789,\"unplaced\":0,\"seconds\":0.012346}",
                   true});
  // Up to date is not a failure, so the number is passed on although nothing was drawn in this
  // run.
  FileOutcome carried = withOutput;
  carried.unplaced = 2;
  cases.push_back({"up to date, with the unplaced drawings an earlier log said", "a.nek", carried,
                   "{\"type\":\"file\",\"input\":\"a.nek\",\"output\":\"out/a.nek.tvnek\","
                   "\"status\":\"up to date\",\"message\":\"is up to date\",\"line\":null,\"line_text\":null,"
                   "\"reason\":null,\"warnings\":[]," +
                       countedAtTime + "\"output_bytes\":6789,\"unplaced\":2,"
                       "\"seconds\":0.012346}",
                   true});
  // withOutput has no unplaced value, so the key is there but null, unlike in the same outcome's
  // earlier case without pictures, where the key is missing.
  cases.push_back({"up to date, no earlier picture", "a.nek", withOutput,
                   "{\"type\":\"file\",\"input\":\"a.nek\",\"output\":\"out/a.nek.tvnek\","
                   "\"status\":\"up to date\",\"message\":\"is up to date\",\"line\":null,\"line_text\":null,"
                   "\"reason\":null,\"warnings\":[]," +
                       countedAtTime + "\"output_bytes\":6789,\"unplaced\":null,"
                       "\"seconds\":0.012346}",
                   true});
  FileOutcome unwrittenDrawn = unwritten;
  // A number is set here on purpose: the failed status must win over it and turn it into null.
  unwrittenDrawn.unplaced = 2;
  cases.push_back({"failed, no picture drawn", "a.nek", unwrittenDrawn,
                   "{\"type\":\"file\",\"input\":\"a.nek\",\"output\":null,\"status\":\"failed\","
                   "\"message\":\"Unable to write 'a.nek.tvnek'!\",\"line\":null,\"line_text\":null,"
                   "\"reason\":\"Permission denied\",\"warnings\":[]," +
                       counted + "\"output_bytes\":null,\"unplaced\":null,\"seconds\":2.0}",
                   true});
  FileOutcome unopenedDrawn = notFound;
  cases.push_back({"not opened, no picture drawn", "gone.nek", unopenedDrawn,
                   "{\"type\":\"file\",\"input\":\"gone.nek\",\"output\":null,\"status\":"
                   "\"failed\",\"message\":\"gone.nek not found\",\"line\":null,\"line_text\":null,"
                   "\"reason\":\"No such file or directory\",\"warnings\":[]," +
                       std::string(kNoCounts) +
                       ",\"input_bytes\":null,\"input_mtime_ns\":null,\"output_bytes\":null,\"unplaced\":null,"
                       "\"seconds\":0.0}",
                   true});
  return cases;
}

TEST(RunLog, FileLineHoldsEveryKeyOfTheOutcome) {
  for (const LineCase& row : LineCases()) {
    SCOPED_TRACE(row.what);
    RunOptions options;
    options.drawPictures = row.pictures;
    // The name is handed over as a C string, so a case cannot hold a zero byte within its name.
    const std::string line = FileLogLine(options, NameFromBytes(row.name.c_str()), row.outcome);
    EXPECT_EQ(line, row.expected);
    // Checks the expected text as much as the code: a slip in a hand-written line that the output
    // happened to share would otherwise go unseen.
    EXPECT_TRUE(nlohmann::json::accept(line));
  }
}

// A malformed sequence gives one U+FFFD for each of its bytes, not one for the whole: the two
// bytes c0 af become two of them, and the four of f4 90 80 80 become four.
TEST(RunLog, NameBytesThatAreNoUtf8BecomeReplacementCharactersEach) {
  static const struct {
    std::string name;
    std::string text;
    // Empty when the name is UTF-8.
    std::string hex;
  } kNames[] = {
      {"plain.nek", "plain.nek", ""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x9f", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\x9f", ""},
      {"\xef\xbf\xbf\xf4\x8f\xbf\xbf\x7f", "\xef\xbf\xbf\xf4\x8f\xbf\xbf\x7f", ""},
      {"a\xff", "a\xef\xbf\xbd", "61ff"},
      {"\x80", "\xef\xbf\xbd", "80"},
      // Overlong forms.
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd", "c0af"},
      {"\xe0\x80\xaf", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", "e080af"},
      // A surrogate, and beyond U+10FFFF.
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", "eda080"},
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", "f4908080"},
      // A sequence cut short by the end and by another character.
      {"x\xe2\x82", "x\xef\xbf\xbd\xef\xbf\xbd", "78e282"},
      {"\xe2\x82y\xc3\xa9", "\xef\xbf\xbd\xef\xbf\xbdy\xc3\xa9", "e28279c3a9"},
  };
  for (const auto& row : kNames) {
    SCOPED_TRACE(row.hex);
    FileOutcome outcome;
    outcome.consoleName = row.name;
    outcome.message = "No V4.3 nek file!";
    // The line is parsed here, so the names are compared as decoded strings and JSON's own
    // escaping plays no part.
    const nlohmann::json line =
        nlohmann::json::parse(FileLogLine(RunOptions(), NameFromBytes(row.name.c_str()), outcome));
    EXPECT_EQ(line.at("input"), row.text);
    EXPECT_EQ(line.at("message"), "No V4.3 nek file!");
    // value answers with the empty string when there is no input_hex, which is what the rows of
    // well-formed names expect.
    EXPECT_EQ(line.value("input_hex", ""), row.hex);
  }
}

TEST(RunLog, SummaryLinesCountTheFilesByStatus) {
  // The fields are given by position: the four numbers in braces are the files by status, in the
  // order written, failed, up to date, checked, and they add up to the 10 in front.
  const RunSummary plain = {10, {4, 3, 2, 1}, 12.5, u"", {}, {}};
  EXPECT_EQ(SummaryText(plain),
            "nek2travix: 10 files, 4 written, 3 failed, "
            "2 up to date, 1 checked, 12.5 s\n");
  EXPECT_EQ(SummaryLogLine(plain),
            "{\"type\":\"summary\",\"files\":10,\"written\":4,\"failed\":3,"
            "\"up_to_date\":2,\"checked\":1,\"places\":0,\"transitions\":0,\"coarse_places\":0,"
            "\"coarse_transitions\":0,\"arcs\":0,\"comments\":0,\"warnings\":[],"
            "\"seconds\":12.5}");
  // Only the second warning holds a byte that is not UTF-8, yet warnings_hex lists both, so that
  // an entry there has the same index as its text in warnings.
  const RunSummary held = {
      2, {2, 0, 0, 0}, 1, u"", {1, 2, 3, 4, 5, 6}, {"no file matches 'x/*.nek'",
                                                       "2 files match 'b\xe9*.nek' only in another "
                                                       "case (--ignore-case takes them)"}};
  EXPECT_EQ(SummaryLogLine(held),
            "{\"type\":\"summary\",\"files\":2,\"written\":2,\"failed\":0,"
            "\"up_to_date\":0,\"checked\":0,\"places\":1,\"transitions\":2,\"coarse_places\":3,"
            "\"coarse_transitions\":4,\"arcs\":5,\"comments\":6,\"warnings\":[\"no file matches "
            "'x/*.nek'\",\"2 files match 'b\xef\xbf\xbd*.nek' only in another case (--ignore-case "
            "takes them)\"],\"warnings_hex\":[\"6e6f2066696c65206d617463686573202778"
            "2f2a2e6e656b27\",\"322066696c6573206d61746368202762e92a2e6e656b27206f6e6c7920696e20"
            "616e6f74686572206361736520282d2d69676e6f72652d636173652074616b6573207468656d29\"],"
            "\"seconds\":1.0}");
}

// The summary sums what the documents hold over every file whose counts
// it knows: one up to date with what an earlier log said of it as well,
// and one that failed once its document was built.
TEST(RunLog, SummarySumsTheCountsOfEveryFileThatKnowsThem) {
  FileOutcome written = WrittenOutcome();
  FileOutcome carried = WrittenOutcome();
  carried.status = FileStatus::kUpToDate;
  // Ten times the counts of WrittenOutcome, so a sum tells which files went into it: places are 1
  // + 10 + 1 = 12, from written, carried and unwritten. Had the failed file been left out, it
  // would be 11.
  carried.counts = {true, 10, 20, 30, 40, 50, 60, 70};
  FileOutcome unknown = carried;
  unknown.counts = DocumentCounts();
  FileOutcome unwritten = WrittenOutcome();
  unwritten.status = FileStatus::kFailed;
  // As it is made, with built false, so it counts as a file but adds nothing to the totals.
  FileOutcome unread;
  ::testing::internal::CaptureStdout();
  // runSummary is shared by the whole process, so what earlier tests printed has to be cleared
  // before the sums mean anything.
  StartRunSummary();
  for (const FileOutcome& outcome : {written, carried, unknown, unwritten, unread})
    PrintAndRecordOutcome(RunOptions(), DescribeInput(RunOptions(), "a.nek", false), outcome);
  fflush(stdout);
  ::testing::internal::GetCapturedStdout();
  const HeldTotals held = SummaryOfRun().held;
  EXPECT_EQ(held.places, 12u);
  EXPECT_EQ(held.transitions, 24u);
  EXPECT_EQ(held.coarsePlaces, 36u);
  EXPECT_EQ(held.coarseTransitions, 48u);
  EXPECT_EQ(held.arcs, 60u);
  EXPECT_EQ(held.comments, 72u);
}

// A run over three files through PrintAndRecordOutcome, the log open on
// path; what it printed, what the log holds and EndRunLog's answer.
struct LoggedRun {
  std::string standardOutput;
  std::string standardError;
  bool intact = false;
  // Read back from the path after the log was closed. A run without failures leaves four: one for
  // each of the three files and the summary.
  std::vector<std::string> lines;
};

const char* const kRunFiles[] = {"a.nek", "b.nek", "c.nek"};

// Capturing starts before OpenRunLog and stops after EndRunLog because either may report a
// failure. EndRunLog also has to run each time: it closes the log and sets logIntact back to true,
// without which one failed run would make the next one fail as well.
LoggedRun RunWithLog(const std::string& path) {
  LoggedRun run;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  StartRunSummary();
  OpenRunLog(path);
  for (const char* name : kRunFiles) {
    FileOutcome outcome = WrittenOutcome();
    outcome.consoleName = name;
    outcome.message = std::string("-> '") + name + ".tvnek'";
    PrintAndRecordOutcome(RunOptions(), DescribeInput(RunOptions(), name, false), outcome);
  }
  run.intact = EndRunLog();
  fflush(stdout);
  run.standardOutput = ::testing::internal::GetCapturedStdout();
  run.standardError = ::testing::internal::GetCapturedStderr();
  run.lines = Lines(ReadFileBytes(path));
  return run;
}

// The calls fail with EIO, or, for write, from its second call on, so
// that the first line is written.
int callsMade = 0;

struct FailingLogCall {
  const char* name;
  // Puts the failing function into the table of calls. It is a plain function pointer, so the
  // lambdas capture nothing and count through the global callsMade.
  void (*breakCall)(RunLogCalls& calls);
  // How many lines the log holds, and what standard error says.
  size_t lines;
  bool intact;
  // What follows the path in the message, or empty when nothing should be said.
  const char* said;
};

const FailingLogCall kFailingLogCalls[] = {
    {"open",
     [](RunLogCalls& c) {
       c.open = [](const char*, int, mode_t) {
         ++callsMade;
         // OpenRunLog reads errno right after the call, so the reason it prints is the one set
         // here. With no descriptor, no line is written, but the files are printed as usual.
         errno = EACCES;
         return -1;
       };
     },
     0, false, ": Permission denied\n"},
    {"write",
     [](RunLogCalls& c) {
       c.write = [](int descriptor, const void* bytes, size_t size) -> ssize_t {
         // The first file's line gets through and the second fails. WriteLogLine then closes the
         // log, so neither the third file nor the summary is tried, and one line and one message
         // remain.
         if (++callsMade == 1) return write(descriptor, bytes, size);
         errno = ENOSPC;
         return -1;
       };
     },
     1, false, ": No space left on device\n"},
    {"write, a byte at a time",
     [](RunLogCalls& c) {
       c.write = [](int descriptor, const void* bytes, size_t) -> ssize_t {
         ++callsMade;
         // A short write is no failure: the rest of the line has to be written by further calls,
         // so all four lines arrive whole.
         return write(descriptor, bytes, 1);
       };
     },
     4, true, ""},
    {"write, nothing written",
     [](RunLogCalls& c) {
       c.write = [](int, const void*, size_t) -> ssize_t {
         ++callsMade;
         // A write that takes nothing would keep a simple loop going for ever. It has to count as
         // a failure, and as an input/output error, although this function sets no errno.
         return 0;
       };
     },
     0, false, ": Input/output error\n"},
    {"close",
     [](RunLogCalls& c) {
       c.close = [](int descriptor) {
         ++callsMade;
         // The descriptor is really closed, so the test leaks none. errno is set afterwards
         // because the real close may change it. All four lines are already in the log, and only
         // the answer of EndRunLog turns false.
         close(descriptor);
         errno = EIO;
         return -1;
       };
     },
     4, false, ": Input/output error\n"},
};

TEST(RunLog, EveryFailingCallIsSaidOnceAndEveryFileStillPrinted) {
  std::string printed;
  for (const char* name : kRunFiles)
    printed += std::string("'") + name + "' -> '" + name + ".tvnek'\n";
  for (const FailingLogCall& row : kFailingLogCalls) {
    SCOPED_TRACE(row.name);
    TemporaryDirectory work;
    // The table is global, so it is put back straight after the run, before the checks and before
    // the next row breaks another call.
    const RunLogCalls saved = runLogCalls;
    row.breakCall(runLogCalls);
    callsMade = 0;
    const LoggedRun run = RunWithLog(work / "run.jsonl");
    runLogCalls = saved;

    // Without this a row could pass with its replacement never used, for instance if the log
    // called the system directly.
    EXPECT_GT(callsMade, 0) << "the call was never made";
    EXPECT_EQ(run.intact, row.intact);
    EXPECT_EQ(run.standardOutput, printed);
    // The whole of standard error is compared, so a failure said twice, or once for each file,
    // would show.
    EXPECT_EQ(run.standardError,
              row.said[0] == 0 ? std::string() : "nek2travix: " + work / "run.jsonl" + row.said);
    EXPECT_EQ(run.lines.size(), row.lines);
    for (size_t i = 0; i < run.lines.size(); ++i)
      EXPECT_TRUE(nlohmann::json::accept(run.lines[i])) << run.lines[i];
  }
}

// A log named by a descriptor is written through a duplicate of it, from
// where its offset stands: nothing written there before is lost, and the
// descriptor stays open after the log is closed. One that cannot be
// duplicated is said.
TEST(RunLog, LogNamedByADescriptorGoesOnFromItsOffset) {
  TemporaryDirectory work;
  const int descriptor = open((work / "console").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(descriptor, 0);
  // Moves the offset to 7, where the log has to begin.
  ASSERT_EQ(write(descriptor, "before\n", 7), 7);
  const std::string named = "/dev/fd/" + std::to_string(descriptor);
  const LoggedRun run = RunWithLog(named);
  EXPECT_TRUE(run.intact);
  EXPECT_EQ(run.standardError, "");
  // The duplicate shares its offset with this descriptor, so these bytes land behind the log's
  // last line. With an offset of its own the log would be overwritten from byte 7.
  ASSERT_EQ(write(descriptor, "after\n", 6), 6) << "the descriptor is still open";
  close(descriptor);
  const std::vector<std::string> lines = Lines(ReadFileBytes(work / "console"));
  // One line before, three files, the summary and one line after. It is an ASSERT because front
  // and back below need lines to be there.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines.front(), "before");
  EXPECT_EQ(lines.back(), "after");
  for (size_t i = 1; i + 1 < lines.size(); ++i)
    EXPECT_TRUE(nlohmann::json::accept(lines[i])) << lines[i];

  const RunLogCalls saved = runLogCalls;
  callsMade = 0;
  runLogCalls.duplicate = [](int) {
    ++callsMade;
    errno = EMFILE;
    return -1;
  };
  // An ordinary path goes through open, so the broken duplicate is never reached and the run
  // succeeds.
  const LoggedRun failed = RunWithLog(work / "none");
  runLogCalls = saved;
  EXPECT_EQ(callsMade, 0) << "a path that names no descriptor is opened";
  EXPECT_TRUE(failed.intact);
  // Emptied again, so the last check can tell that a log that was refused wrote nothing into it.
  const int again = open((work / "console").c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(again, 0);
  runLogCalls.duplicate = [](int) {
    ++callsMade;
    errno = EMFILE;
    return -1;
  };
  const LoggedRun refused = RunWithLog("/dev/fd/" + std::to_string(again));
  runLogCalls = saved;
  close(again);
  EXPECT_EQ(callsMade, 1);
  EXPECT_FALSE(refused.intact);
  EXPECT_EQ(refused.standardError,
            "nek2travix: /dev/fd/" + std::to_string(again) + ": Too many open files\n");
  EXPECT_EQ(ReadFileBytes(work / "console"), "");
}

// RaiseThenWrite is used as a plain function pointer and can carry no data, so the signal is
// passed here. It is set before the fork, and the child gets a copy.
int signalToRaise = SIGTERM;

// raise returns only once the handler has run, so the signal has been taken before any byte of
// this call is written. It fits the write of both the log's and the console's calls.
ssize_t RaiseThenWrite(int descriptor, const void* bytes, size_t size) {
  raise(signalToRaise);
  return write(descriptor, bytes, size);
}

// An ending signal that comes as a failed file's console line is printed,
// or as its log line is written, ends the process once both are out: it is
// neither lost nor the end of the line it came in.
TEST(RunLog, EndingSignalAroundAFailedFilesLinesEndsTheProcessAfterBoth) {
  static const struct {
    const char* what;
    bool inTheLog;
  } kMoments[] = {{"in the console line", false}, {"in the log line", true}};
  FileOutcome failed;
  failed.consoleName = "a.nek";
  failed.message = "error in line 3.";
  failed.errorLines = {{"nek2travix: a.nek:3: no place"}};
  failed.failureLine = 3;
  failed.failureReason = "no place";
  for (const int signalNumber : {SIGHUP, SIGINT, SIGTERM}) {
    for (const auto& moment : kMoments) {
      SCOPED_TRACE(std::string(moment.what) + ", " + strsignal(signalNumber));
      TemporaryDirectory work;
      const std::string console = work / "console";
      signalToRaise = signalNumber;
      // Text still in stdio's buffer would be copied into the child, which could then write it
      // into the console file.
      fflush(stdout);
      // The signal is meant to kill the process, so the run happens in a child and the test looks
      // at how it ended.
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        const int descriptor = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Both streams go to one open file and share its offset, so the file shows them in the
        // order they were written. Status 2 marks a failed setup, and _exit keeps the child from
        // running the parent's exit handlers.
        if (descriptor < 0 || dup2(descriptor, STDOUT_FILENO) != STDOUT_FILENO ||
            dup2(descriptor, STDERR_FILENO) != STDERR_FILENO)
          _exit(2);
        InstallSignalHandlers();
        OpenRunLog(work / "run.jsonl");
        // Only one of the two writes raises the signal, so each row places it in one known line
        // while the other write behaves normally.
        if (moment.inTheLog) {
          runLogCalls.write = RaiseThenWrite;
        } else {
          consoleCalls.write = RaiseThenWrite;
        }
        PrintAndRecordOutcome(RunOptions(), DescribeInput(RunOptions(), "a.nek", false), failed);
        // The process should end here, of the signal that came earlier. Status 3 is reached only
        // if this call returns, and then the check of WIFSIGNALED fails.
        ActOnEndingSignal();
        _exit(3);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
      EXPECT_EQ(ReadFileBytes(console), StandardErrorText(failed, false) + ConsoleLine(failed));
      // Just the file's line, with no summary, because the child dies before EndRunLog. With the
      // signal raised in the console line, this shows that the log line was still written
      // afterwards.
      EXPECT_EQ(ReadFileBytes(work / "run.jsonl"), FileLogLine(RunOptions(), "a.nek", failed) + "\n");
    }
  }
}

}  // namespace
