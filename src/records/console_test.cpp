// One outcome, sent through a worker's record and taken back, gives a
// console line, a log line and a report row that agree: each status, a
// failure on a line with its reason, an output that could not be written,
// a file not opened, a worker that ended without a result, names that are
// no UTF-8, unplaced drawings, a document that could not be dated back,
// which does not count as written, and a file up to date with what an
// earlier log said of it; the warnings, which -q leaves unsaid and the log
// lists, and the input's time.
#include "records/console.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "options/run_options.h"
#include "readers/file_names.h"
#include "records/run_log.h"
#include "records/run_report.h"
#include "records/worker_record.h"

namespace {

// The byte FF occurs in no UTF-8 text, so the log, which is JSON, cannot hold this name as a plain
// string; the test expects its bytes in hex instead.
const std::string kLatin1Name = "d/b\xe9\xff.nek";

// One row of the table. The rows are filled by position, so a field added or moved here must be
// added or moved in each push_back of OutcomeCases as well.
struct OutcomeCase {
  const char* what;
  // The path as the log and the report get it, which may have a directory; the console line uses
  // the outcome's consoleName, as with "d/a.nek" and "a.nek".
  std::string name;
  FileOutcome outcome;
  // Empty for a file that has no message. The test also takes an empty one to mean that the input
  // was not opened, and then expects no input size in the log or the report.
  std::string consoleLine;
  std::string standardError;
  // The log's message, line and reason; line 0 for null, and so is an
  // empty reason.
  std::string logMessage;
  size_t logLine;
  std::string logReason;
  // The report's status and reason.
  std::u16string reportStatus;
  std::u16string reportReason;
  // What standard error says under -q, and the log's warnings.
  std::string quietStandardError;
  // The texts after their leads, without "nek2travix: PATH: ", in the order of errorLines.
  std::vector<std::string> logWarnings;
};

// Leaves the other fields at their defaults, so a case sets just what sets it apart. inputBytes
// thus stays 0 in all rows, which the checks of the input size rely on being told apart from no
// size.
FileOutcome Outcome(FileStatus status, const std::string& consoleName, const std::string& message) {
  FileOutcome outcome;
  outcome.status = status;
  outcome.consoleName = consoleName;
  outcome.message = message;
  return outcome;
}

const char kLatin1Warning[] = "holds UTF-8 text; read as Latin-1 (--encoding=utf-8 reads it as UTF-8)";

std::vector<OutcomeCase> OutcomeCases() {
  std::vector<OutcomeCase> cases;
  FileOutcome written = Outcome(FileStatus::kWritten, "a.nek", "-> 'a.nek.tvnek'");
  written.outputPath = "d/a.nek.tvnek";
  // The report shows this count as its reason, while the log keeps its reason null and has the
  // text among its warnings.
  written.unplaced = 2;
  // Too large for a double to hold to the last digit, so the comparison fails if the time goes
  // through a floating-point number on its way.
  written.inputModified = 1700000000123456789;
  written.errorLines = {WarningLine("d/a.nek", "2 drawings could not be placed")};
  cases.push_back({"written, with unplaced drawings", "d/a.nek", written,
                   "'a.nek' -> 'a.nek.tvnek'\n",
                   "nek2travix: d/a.nek: 2 drawings could not be placed\n", "-> 'a.nek.tvnek'", 0,
                   "", u"written", u"2 drawings could not be placed", "",
                   {"2 drawings could not be placed"}});

  FileOutcome notDatedBack = Outcome(FileStatus::kWritten, "e.nek", "-> 'e.nek.tvnek'");
  notDatedBack.outputPath = "e.nek.tvnek";
  notDatedBack.notDatedBack = true;
  // The text begins like a warning, but warningAt stays 0, so the line is still said under quiet
  // and is missing from the log's warnings. As Written is false for this outcome, its console line
  // is printed under quiet too.
  notDatedBack.errorLines = {
      {"nek2travix: e.nek: changed while it was converted, and its document cannot be dated "
       "back: Read-only file system; a -u run takes it for up to date"}};
  cases.push_back({"written, not dated back", "e.nek", notDatedBack, "'e.nek' -> 'e.nek.tvnek'\n",
                   notDatedBack.errorLines[0].text + "\n", "-> 'e.nek.tvnek'", 0, "", u"written",
                   u"", notDatedBack.errorLines[0].text + "\n", {}});

  // Has no counts, as when no earlier log knew the file: the log's places are null and the report
  // has neither held counts nor document bytes.
  FileOutcome upToDate = Outcome(FileStatus::kUpToDate, "a.nek", "-> 'a.nek.tvnek' (up to date)");
  cases.push_back({"up to date", "a.nek", upToDate, "'a.nek' -> 'a.nek.tvnek' (up to date)\n", "",
                   "-> 'a.nek.tvnek' (up to date)", 0, "", u"up to date", u"", "", {}});

  FileOutcome carried = upToDate;
  // By position: built first, then the seven counts from places to graphics, each a different
  // number. This is the one row whose counts are built.
  carried.counts = {true, 1, 2, 3, 4, 5, 6, 7};
  carried.outputBytes = 640;
  // No warning line goes with this count, so standard error and the log's warnings stay empty
  // while the report still gives it as the reason.
  carried.unplaced = 1;
  cases.push_back({"up to date, with what an earlier log said of it", "a.nek", carried,
                   "'a.nek' -> 'a.nek.tvnek' (up to date)\n", "", "-> 'a.nek.tvnek' (up to date)",
                   0, "", u"up to date", u"1 drawing could not be placed", "", {}});

  FileOutcome checked = Outcome(FileStatus::kChecked, "a.nek", "-> 'a.nek.tvnek' (checked)");
  checked.unplaced = 1;
  // A time before the epoch, which must pass through the record and the log with its sign.
  checked.inputModified = -5;
  checked.errorLines = {WarningLine("a.nek", "may need 9 MiB of memory, 8 MiB are available")};
  cases.push_back({"checked, with a memory warning", "a.nek", checked,
                   "'a.nek' -> 'a.nek.tvnek' (checked)\n",
                   "nek2travix: a.nek: may need 9 MiB of memory, 8 MiB are available\n",
                   "-> 'a.nek.tvnek' (checked)", 0, "", u"checked",
                   u"1 drawing could not be placed", "",
                   {"may need 9 MiB of memory, 8 MiB are available"}});

  FileOutcome onALine = Outcome(FileStatus::kFailed, "b\xe9\xff.nek", "error in line 7.");
  onALine.failureLine = 7;
  onALine.failureReason = "place description line does not match";
  // C3 9C is the letter U+00DC and F0 9F 98 80 the character U+1F600, while \x01 is here four
  // plain characters, the escaped form of a control character.
  onALine.failureLineText = "x \"\xc3\x9c\\x01\xf0\x9f\x98\x80\" 0";
  // A warning followed by the failure. Under quiet just the second line is left, and the log lists
  // just the first as a warning.
  onALine.errorLines = {
      WarningLine(NameFromBytes(kLatin1Name.c_str()), kLatin1Warning),
      {"nek2travix: d/b\xe9\xff.nek:7: place description line does not match"}};
  cases.push_back({"failed on a line, a name of Latin-1 and no UTF-8", kLatin1Name, onALine,
                   "'b\xe9\xff.nek' error in line 7.\n",
                   "nek2travix: d/b\xe9\xff.nek: " + std::string(kLatin1Warning) +
                       "\nnek2travix: d/b\xe9\xff.nek:7: place description line does not match\n",
                   "error in line 7.", 7, "place description line does not match", u"failed",
                   u"place description line does not match",
                   "nek2travix: d/b\xe9\xff.nek:7: place description line does not match\n",
                   {kLatin1Warning}});

  FileOutcome unwritten = Outcome(FileStatus::kFailed, "c.nek", "Unable to write 'c.nek.tvnek'!");
  unwritten.outputPath = "c.nek.tvnek";
  // Not the document's path but the picture's. The report puts it before the reason, "c.nek.svg:
  // Permission denied", where the log's reason is the system's text alone.
  unwritten.failedPath = "c.nek.svg";
  unwritten.failureReason = "Permission denied";
  unwritten.errorLines = {{"nek2travix: c.nek.svg: Permission denied"}};
  cases.push_back({"picture not written", "c.nek", unwritten,
                   "'c.nek' Unable to write 'c.nek.tvnek'!\n",
                   "nek2travix: c.nek.svg: Permission denied\n", "Unable to write 'c.nek.tvnek'!",
                   0, "Permission denied", u"failed", u"c.nek.svg: Permission denied",
                   "nek2travix: c.nek.svg: Permission denied\n", {}});

  FileOutcome outOfMemory = Outcome(FileStatus::kFailed, "big.nek", "Out of memory!");
  outOfMemory.failureReason = "the conversion needs more memory than there is";
  outOfMemory.errorLines = {{"nek2travix: big.nek: " + outOfMemory.failureReason}};
  cases.push_back(
      {"out of memory, a failure in no line", "big.nek", outOfMemory, "'big.nek' Out of memory!\n",
       "nek2travix: big.nek: the conversion needs more memory than there is\n", "Out of memory!", 0,
       "the conversion needs more memory than there is", u"failed",
       u"the conversion needs more memory than there is",
       "nek2travix: big.nek: the conversion needs more memory than there is\n", {}});

  // The defaults are a failed status and an empty message, so there is no console line. The log is
  // expected to give the last of the two error lines as its message.
  FileOutcome notOpened;
  notOpened.failureReason = "Permission denied";
  notOpened.errorLines = {{"Error: can't open file 'gone.nek' (error 13: Permission denied)"},
                          {"gone.nek not found"}};
  const std::string notOpenedError =
      "Error: can't open file 'gone.nek' (error 13: Permission denied)\ngone.nek not found\n";
  cases.push_back({"not opened", "gone.nek", notOpened, "", notOpenedError, "gone.nek not found", 0,
                   "Permission denied", u"failed", u"Permission denied", notOpenedError, {}});

  FileOutcome ended;
  ended.failureReason = "the conversion of e.nek ended without a result";
  ended.errorLines = {{"nek2travix: the conversion of e.nek ended without a result"}};
  cases.push_back({"worker ended without a result", "e.nek", ended, "",
                   "nek2travix: the conversion of e.nek ended without a result\n",
                   "nek2travix: the conversion of e.nek ended without a result", 0,
                   "the conversion of e.nek ended without a result", u"failed",
                   u"the conversion of e.nek ended without a result",
                   "nek2travix: the conversion of e.nek ended without a result\n", {}});
  return cases;
}

// Each byte as the letter of its code, as the page shows a name.
std::u16string Letters(const std::string& bytes) {
  std::u16string letters;
  // Goes through unsigned char because char may be signed: E9 would otherwise be widened to FFE9
  // instead of 00E9.
  for (const char byte : bytes) letters += static_cast<char16_t>(static_cast<unsigned char>(byte));
  return letters;
}

TEST(FileOutcome, ConsoleLineLogLineAndReportRowAgreeAfterTheWorkersRecord) {
  RunOptions options;
  options.drawPictures = true;
  for (const OutcomeCase& row : OutcomeCases()) {
    SCOPED_TRACE(row.what);
    std::string received = OutcomeMessage(row.outcome);
    WorkerMessage message;
    // An assertion that ends the whole test, since the checks below would make no sense on an
    // outcome that was not taken whole.
    ASSERT_EQ(TakeWorkerMessage(received, message), MessageTaking::kWhole);
    // From here on the outcome that came back is used and compared with the row's, so a field lost
    // in the record shows up as a difference.
    const FileOutcome& outcome = message.outcome;
    EXPECT_EQ(outcome.consoleName, row.outcome.consoleName);
    EXPECT_EQ(outcome.errorLines, row.outcome.errorLines);
    EXPECT_EQ(outcome.failureLineText, row.outcome.failureLineText);
    EXPECT_EQ(Written(outcome), row.outcome.status != FileStatus::kFailed &&
                                    !row.outcome.notDatedBack);

    EXPECT_EQ(ConsoleLine(outcome), row.consoleLine);
    EXPECT_EQ(StandardErrorText(outcome, false), row.standardError);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // PrintOutcome writes onto the descriptors and not through stdio; the capture still sees it
    // because it redirects the descriptors themselves.
    PrintOutcome(outcome, false);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), row.consoleLine);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.standardError);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    PrintOutcome(outcome, true);
    // Quiet silences the console line only of a file that counts as written: the failed ones and
    // the one not dated back keep theirs.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), Written(outcome) ? "" : row.consoleLine);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.quietStandardError);

    const wxString name = NameFromBytes(row.name.c_str());
    const nlohmann::json log = nlohmann::json::parse(FileLogLine(options, name, outcome));
    EXPECT_EQ(log.at("status"), StatusText(row.outcome.status));
    if (row.name == kLatin1Name) {
      // The nine bytes of kLatin1Name, two digits each: 64 2f 62 for "d/b", then e9 and ff, then
      // 2e 6e 65 6b for ".nek".
      EXPECT_EQ(log.at("input_hex"), "642f62e9ff2e6e656b");
    } else {
      EXPECT_EQ(log.at("input"), row.name);
      EXPECT_FALSE(log.contains("input_hex"));
    }
    EXPECT_EQ(log.at("message"), row.logMessage);
    // A json made without a value is null, which stands for a failure in no line as well as for no
    // failure.
    EXPECT_EQ(log.at("line"), row.logLine == 0 ? nlohmann::json() : nlohmann::json(row.logLine));
    EXPECT_EQ(log.at("line_text"), row.outcome.failureLineText
                                       ? nlohmann::json(*row.outcome.failureLineText)
                                       : nlohmann::json());
    EXPECT_EQ(log.at("reason"),
              row.logReason.empty() ? nlohmann::json() : nlohmann::json(row.logReason));
    EXPECT_EQ(log.at("unplaced"),
              row.outcome.unplaced ? nlohmann::json(*row.outcome.unplaced) : nlohmann::json());
    // The sizes are all 0 here, so an opened file must show 0 and not null.
    EXPECT_EQ(log.at("input_bytes").is_null(), row.consoleLine.empty());
    EXPECT_EQ(log.at("warnings"), nlohmann::json(row.logWarnings));
    EXPECT_EQ(log.at("places").is_null(), !row.outcome.counts.built);
    EXPECT_EQ(log.at("input_mtime_ns"), outcome.inputModified ? nlohmann::json(*outcome.inputModified)
                                                              : nlohmann::json());

    const ReportRow report = ReportRowOf(options, name, outcome);
    EXPECT_EQ(report.input, Letters(row.name));
    EXPECT_EQ(report.status, row.reportStatus);
    EXPECT_EQ(report.failed, row.outcome.status == FileStatus::kFailed);
    // The report keeps 0 where the log has null, so the row's number is compared as it is.
    EXPECT_EQ(report.line, row.logLine);
    EXPECT_EQ(report.reason, row.reportReason);
    EXPECT_EQ(report.lineText.has_value(), row.outcome.failureLineText.has_value());
    if (report.lineText) {
      // The UTF-8 of the record has become UTF-16: two bytes are now one unit for U+00DC, and four
      // bytes are a surrogate pair for U+1F600.
      EXPECT_EQ(*report.lineText, u"x \"\u00DC\\x01\U0001F600\" 0") << "letters, not bytes";
    }
    EXPECT_EQ(report.inputBytes.has_value(), !row.consoleLine.empty());
    EXPECT_EQ(report.held.has_value(), row.outcome.counts.built);
    // The rule of OutputBytesKnown, with the further condition that the document has a path. The
    // up-to-date row with counts sets no outputPath, so no size is expected of it despite its 640
    // bytes.
    EXPECT_EQ(report.documentBytes.has_value(),
              !outcome.outputPath.empty() && (outcome.status != FileStatus::kUpToDate ||
                                              outcome.counts.built));
  }
}

}  // namespace
