#include "records/run_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "document/output_checks.h"
#include "document/output_file.h"
#include "options/run_options.h"
#include "places/document_places.h"
#include "places/output_clashes.h"
#include "readers/file_names.h"
#include "records/run_log.h"
#include "report/report_page.h"

ReportCalls reportCalls = {
    ::stat, [](const char* path, int flags) { return open(path, flags); },
    [](int descriptor) { return fcntl(descriptor, F_DUPFD_CLOEXEC, 0); }};

namespace {

bool reportStarted = false;
// Set when the page is written into what stands at its path, or into the
// descriptor its path names, instead of replacing a file.
bool pageWrittenInto = false;
// Cleared once the report that was asked for cannot be written.
bool reportPossible = true;
std::string reportPath;
// The absolute directory of the page, empty when it cannot be named.
std::string pageDirectory;
std::vector<ReportRow> reportRows;

// The absolute paths of a row's input and document, each empty when it
// has none, and whether each is there to be linked.
struct RowPaths {
  std::string input;
  bool inputLinked = false;
  std::string document;
  bool documentLinked = false;
};
std::vector<RowPaths> reportPaths;

std::u16string Utf16(const wxString& text) {
  std::u16string units;
  units.reserve(text.length());
  for (const wxUniChar c : text) {
    const wxUint32 code = c.GetValue();
    if (code < 0x10000) {
      units += static_cast<char16_t>(code);
    } else {
      units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return units;
}

std::u16string LettersOf(const std::string& bytes) {
  return Utf16(NameLetters(NameFromBytes(bytes.c_str())));
}

void SayReportFailure(int error) {
  SayOfPath(reportPath, error);
  reportPossible = false;
}

// Why a file failed: its reason, with the path of the output that could
// not be written, else the last line standard error said of it, else its
// console line; what else is to be known of a file that did not fail.
std::string ReasonOf(const FileOutcome& outcome) {
  if (outcome.status != FileStatus::kFailed) {
    const uint64_t unplaced = outcome.unplaced.value_or(0);
    return unplaced == 0 ? std::string() : UnplacedText(unplaced);
  }
  if (!outcome.failedPath.empty()) return outcome.failedPath + ": " + outcome.failureReason;
  if (!outcome.failureReason.empty()) return outcome.failureReason;
  return MessageOf(outcome);
}

// Whether the file's document, and its picture, stand in place after the
// run: written now or found up to date.
bool DocumentThere(const FileOutcome& outcome) {
  return outcome.status == FileStatus::kWritten || outcome.status == FileStatus::kUpToDate;
}

std::string PictureLink(const RunOptions& options, const FileOutcome& outcome) {
  std::string picture;
  std::string reason;
  if (!options.drawPictures || !DocumentThere(outcome) || outcome.outputPath.empty() || pageDirectory.empty() ||
      !CleanAbsolutePath(PictureName(outcome.outputPath), picture, reason))
    return std::string();
  return RelativeLink(pageDirectory, picture);
}

// The file's path made absolute, empty when it cannot be.
std::string AbsolutePath(const std::string& path) {
  std::string absolute;
  std::string reason;
  if (path.empty() || !CleanAbsolutePath(path, absolute, reason)) return std::string();
  return absolute;
}

RowPaths PathsOf(const RunInput& input, const FileOutcome& outcome) {
  RowPaths paths;
  if (!input.standardInput) paths.input = AbsolutePath(NameBytes(input.name));
  paths.inputLinked = !outcome.message.empty();
  if (!outcome.consoleOnStandardError) paths.document = AbsolutePath(outcome.outputPath);
  paths.documentLinked = DocumentThere(outcome);
  return paths;
}

// The deepest directory, with its "/", that holds every path given.
std::string CommonDirectory(const std::vector<RowPaths>& paths) {
  std::string common;
  bool first = true;
  for (const RowPaths& row : paths) {
    for (const std::string* path : {&row.input, &row.document}) {
      if (path->empty()) continue;
      const std::string directory = path->substr(0, path->rfind('/') + 1);
      if (first) {
        common = directory;
        first = false;
        continue;
      }
      size_t same = 0;
      for (size_t i = 0; i < common.size() && i < directory.size() && common[i] == directory[i];
           ++i)
        if (common[i] == '/') same = i + 1;
      common.resize(same);
    }
  }
  return common;
}

// The rows as the page shows them: each path that could be made absolute
// relative to common, and linked from the page when it is there.
std::vector<ReportRow> PageRows(const std::string& common) {
  std::vector<ReportRow> rows = reportRows;
  for (size_t i = 0; i < rows.size(); ++i) {
    const RowPaths& paths = reportPaths[i];
    ReportRow& row = rows[i];
    if (!paths.input.empty()) {
      row.input = LettersOf(paths.input.substr(common.size()));
      if (paths.inputLinked && !pageDirectory.empty())
        row.inputLink = RelativeLink(pageDirectory, paths.input);
    }
    if (!paths.document.empty()) {
      row.document = LettersOf(paths.document.substr(common.size()));
      if (paths.documentLinked && !pageDirectory.empty())
        row.documentLink = RelativeLink(pageDirectory, paths.document);
    }
  }
  return rows;
}

std::u16string EndedByText(int endingSignal) {
  return Utf16(
      wxString::Format("The run was ended by signal %d (%s): only the "
                       "files that had ended are listed.",
                       endingSignal, strsignal(endingSignal)));
}

// Writes the text of the page into output; false when memory ran out.
bool WritePageText(const RunSummary& summary, PendingOutput& output) {
  try {
    std::unique_ptr<OutputFormatTarget> target(new OutputFormatTarget(output));
    const std::string common = CommonDirectory(reportPaths);
    WriteReportPage(summary, LettersOf(common), PageRows(common), *target);
    target->flush();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Writes the page into a file of its own, named when named is set, and puts
// it in place. False with the system's reason in error, or with needsNamed
// set when only a file without a name could not be given one.
bool WritePage(bool named, const RunSummary& summary, int& error, bool& needsNamed) {
  const OutputPlace place = PlaceOfPath(reportPath);
  PendingOutput output;
  if (!(named ? BeginNamedOutput(place, output) : BeginOutput(place, output))) {
    error = output.error;
    return false;
  }
  if (!WritePageText(summary, output)) {
    AbandonOutput(output);
    error = ENOMEM;
    return false;
  }
  if (CommitOutput(output)) return true;
  needsNamed = output.needsNamedFile;
  error = output.error;
  return false;
}

// Writes the page into the device or FIFO at reportPath, or a duplicate of
// the descriptor that it names, after the console lines written so far.
// False with the system's reason in error.
bool WritePageInto(const RunSummary& summary, int& error) {
  fflush(stdout);
  const int named = DescriptorNamed(reportPath);
  const int descriptor = named >= 0 ? reportCalls.duplicate(named)
                                    : reportCalls.open(reportPath.c_str(),
                                                       O_WRONLY | O_NOCTTY | O_CLOEXEC);
  PendingOutput output;
  if (descriptor < 0 || !BeginOutputInto(descriptor, reportPath, output)) {
    error = descriptor < 0 ? errno : output.error;
    return false;
  }
  if (!WritePageText(summary, output)) {
    EndOutputInto(output);
    error = ENOMEM;
    return false;
  }
  if (EndOutputInto(output)) return true;
  error = output.error;
  return false;
}

}  // namespace

void StartRunReport(const std::string& path) {
  reportStarted = true;
  reportPossible = true;
  reportPath = path;
  reportRows.clear();
  reportPaths.clear();
  std::string page;
  std::string reason;
  if (CleanAbsolutePath(path, page, reason)) pageDirectory = page.substr(0, page.rfind('/') + 1);
  struct stat status;
  const char* const kind = reportCalls.status(path.c_str(), &status) == 0
                               ? UnreplaceableKind(status.st_mode)
                               : nullptr;
  const bool named = DescriptorNamed(path) >= 0;
  pageWrittenInto = named || kind != nullptr;
  // The reason an open of a socket is refused with.
  if (!named && kind != nullptr && S_ISSOCK(status.st_mode))
    SayReportFailure(ENXIO);
  if (pageWrittenInto) return;
  int error = 0;
  const OutputPlace place = PlaceOfPath(path);
  if (!MayCreateOutputIn(place, error) || !MayReplaceOutput(place, error)) SayReportFailure(error);
}

ReportRow ReportRowOf(const RunOptions& options, const wxString& name,
                      const FileOutcome& outcome) {
  ReportRow row;
  row.input = Utf16(NameLetters(name));
  row.document = LettersOf(outcome.outputPath);
  row.status = LettersOf(StatusText(outcome.status));
  row.failed = outcome.status == FileStatus::kFailed;
  row.line = outcome.failureLine;
  if (outcome.failureLineText) row.lineText = Utf16(wxString::FromUTF8(*outcome.failureLineText));
  row.reason = LettersOf(ReasonOf(outcome));
  if (row.failed)
    row.cause = outcome.failureReason.empty() ? row.reason : LettersOf(outcome.failureReason);
  if (outcome.counts.built) {
    const DocumentCounts& counts = outcome.counts;
    row.held = HeldElements{counts.places, counts.transitions,
                            counts.coarsePlaces + counts.coarseTransitions, counts.arcs,
                            counts.comments};
  }
  if (!outcome.message.empty()) row.inputBytes = outcome.inputBytes;
  if (!outcome.outputPath.empty() && OutputBytesKnown(outcome))
    row.documentBytes = outcome.outputBytes;
  row.seconds = outcome.seconds;
  row.pictureLink = PictureLink(options, outcome);
  return row;
}

void RecordInReport(const RunOptions& options, const RunInput& input, const FileOutcome& outcome) {
  if (!reportStarted || !reportPossible) return;
  reportRows.push_back(ReportRowOf(options, input.shownName, outcome));
  reportPaths.push_back(PathsOf(input, outcome));
}

bool EndRunReport(const RunSummary& run, int endingSignal) {
  if (!reportStarted) return true;
  reportStarted = false;
  if (!reportPossible) return false;
  RunSummary summary = run;
  if (endingSignal != 0) summary.endedBy = EndedByText(endingSignal);
  int error = 0;
  if (pageWrittenInto) {
    if (WritePageInto(summary, error)) return true;
    SayReportFailure(error);
    return false;
  }
  bool needsNamed = false;
  if (WritePage(false, summary, error, needsNamed) ||
      (needsNamed && WritePage(true, summary, error, needsNamed)))
    return true;
  SayReportFailure(error);
  return false;
}
