/*
 * Brings one converted input to its end: its document is written, or under a check only tested for
 * what would stop the writing, and the result goes into the FileOutcome. PutNetDocument chooses
 * between standard output, a real write and a check. The file routes open the document's directory
 * into an OutputPlace, refuse targets that are input files or may not be renamed over, and only
 * then write or count. Each route ends in ReportWritten or ReportUnwritten, whose true or false
 * becomes the result. The two globals must already be set for the current input.
 */
#include "driver/document_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "document/net_document.h"
#include "document/output_checks.h"
#include "document/output_file.h"
#include "jobs/signals.h"
#include "jobs/whole_writing.h"
#include "options/run_options.h"
#include "picture/net_drawings.h"
#include "picture/net_picture.h"
#include "places/document_places.h"
#include "places/input_identities.h"
#include "readers/file_names.h"

// ReadInput resets this and the refusal before it opens each input, so nothing carries over from
// the previous file.
bool documentOnStandardOutput = false;
std::string standardOutputRefusal;
// A const at namespace scope is local to its file by default; the extern declaration in the header
// is what lets StandardOutputRefusal use this text too.
const char kReplacesInput[] = "would replace an input file";

namespace {

// Standard error says why and which of its files failed it, at
// failedPath: the document or its picture.
bool ReportUnwritten(FileOutcome& outcome, const std::string& path, const std::string& reason,
                     const std::string& failedPath) {
  // The console message is built from path, so it names the document even when the picture is what
  // failed.
  RecordUnwritten(outcome, path, reason, failedPath);
  SayOfFile(outcome, NameFromBytes(PathLine(failedPath, reason)));
  return false;
}

bool ReportUnwritten(FileOutcome& outcome, const std::string& path, const std::string& reason) {
  return ReportUnwritten(outcome, path, reason, path);
}

bool ReportWritten(FileOutcome& outcome, const std::string& path, const char* note) {
  // The note follows the closing quote directly, so " (checked)" has to bring its own leading
  // space.
  outcome.message = ConsoleBytes("-> '" + BaseName(NameFromBytes(path.c_str())) + "'" + note);
  return true;
}

// Callers run this before they test for success, so a failed write still leaves its path and byte
// count in the outcome.
void RecordDocument(FileOutcome& outcome, const std::string& path, uint64_t bytes) {
  outcome.outputPath = path;
  outcome.outputBytes = bytes;
}

// Closes the document's directory however the writing ends, memory
// running out included.
class DocumentDirectory {
 public:
  explicit DocumentDirectory(OutputPlace& place) : place_(place) {}
  ~DocumentDirectory() { CloseDocumentDirectory(place_); }
  // A copy would close the same directory a second time.
  DocumentDirectory(const DocumentDirectory&) = delete;
  DocumentDirectory& operator=(const DocumentDirectory&) = delete;

 private:
  // A reference, because the guard is built before OpenDocumentDirectory fills the place in; the
  // place must outlive the guard.
  OutputPlace& place_;
};

// Records how many drawings the picture of inputName cannot place, and
// warns of them on standard error when there are any.
void ReportUnplacedDrawings(FileOutcome& outcome, const wxString& inputName, uint64_t unplaced) {
  outcome.unplaced = unplaced;
  if (unplaced > 0)
    outcome.errorLines.push_back(WarningLine(inputName, UnplacedText(unplaced)));
}

// The document of input at place, and its picture beside it in the same
// directory.
bool WriteDocumentAndPicture(FileOutcome& outcome, const RunInput& input,
                             const OutputPlace& place) {
  const std::string& path = input.documentPath;
  const std::string& picturePath = input.picturePath;
  uint64_t unplaced = 0;
  DrawingsReader drawings;
  // The lambda holds drawings and unplaced by reference, so both must live until WriteDocument has
  // returned.
  CompanionFile picture{{place.directory, PictureName(place.name), PictureName(place.path)},
                        [&drawings, &unplaced](PendingOutput& output) {
                          WriteNetPicture(drawings.Drawings(), output, unplaced);
                        },
                        &drawings};
  std::string failure;
  // Both picture checks come before WriteDocument, so a refused picture leaves the document
  // unwritten as well.
  if (IsInputFile(place.directory, picture.place.name))
    return ReportUnwritten(outcome, path, kReplacesInput, picturePath);
  if (!MayRenameOver(picture.place, failure))
    return ReportUnwritten(outcome, path, failure, picturePath);
  uint64_t bytes = 0;
  const bool written = WriteDocument(place, bytes, failure, &picture);
  RecordDocument(outcome, path, bytes);
  if (!written) return ReportUnwritten(outcome, path, failure, picture.failed ? picturePath : path);
  // The count is set while the picture is written, so it is reported only after success.
  ReportUnplacedDrawings(outcome, input.shownName, unplaced);
  return ReportWritten(outcome, path, "");
}

bool PutDocumentInPlace(const RunOptions& options, FileOutcome& outcome, const RunInput& input) {
  const std::string& path = input.documentPath;
  OutputPlace place;
  // Declared before the opening, so every return below closes the directory;
  // CloseDocumentDirectory is therefore also reached with a place whose opening failed.
  const DocumentDirectory directory(place);
  std::string reason;
  if (OpenDocumentDirectory(options, input.name, true, place, reason) != DirectoryState::kOpen)
    return ReportUnwritten(outcome, path, reason);
  if (IsInputFile(place.directory, place.name))
    return ReportUnwritten(outcome, path, kReplacesInput);
  if (!MayRenameOver(place, reason)) return ReportUnwritten(outcome, path, reason);
  if (options.drawPictures) return WriteDocumentAndPicture(outcome, input, place);
  uint64_t bytes = 0;
  const bool written = WriteDocument(place, bytes, reason);
  RecordDocument(outcome, path, bytes);
  return written ? ReportWritten(outcome, path, "") : ReportUnwritten(outcome, path, reason);
}

// Each failure that a real run would meet and that can be known without
// writing, in the order the run meets them, then the document's bytes.
// With --svg the picture's place is checked as the document's is, and
// its drawings are gathered as the real run gathers them, to say those
// that cannot be placed; no picture is drawn.
bool CheckDocumentPlace(const RunOptions& options, FileOutcome& outcome, const RunInput& input) {
  const std::string& path = input.documentPath;
  OutputPlace place;
  const DocumentDirectory directory(place);
  std::string reason;
  const DirectoryState state = OpenDocumentDirectory(options, input.name, false, place, reason);
  if (state == DirectoryState::kFailed) return ReportUnwritten(outcome, path, reason);
  // A state that is neither kFailed nor kOpen is no error here: the tests of existing targets are
  // skipped, while MayCreateOutputIn and the byte count still run.
  const bool there = state == DirectoryState::kOpen;
  if (there && IsInputFile(place.directory, place.name))
    return ReportUnwritten(outcome, path, kReplacesInput);
  if (there && !MayRenameOver(place, reason)) return ReportUnwritten(outcome, path, reason);
  // Shares the document's directory and has no guard of its own, so the directory is closed once.
  const OutputPlace picture{place.directory, PictureName(place.name), PictureName(place.path)};
  const std::string& picturePath = input.picturePath;
  if (there && options.drawPictures && IsInputFile(picture.directory, picture.name))
    return ReportUnwritten(outcome, path, kReplacesInput, picturePath);
  if (there && options.drawPictures && !MayRenameOver(picture, reason))
    return ReportUnwritten(outcome, path, reason, picturePath);
  int error = 0;
  if (!MayCreateOutputIn(place, error)) return ReportUnwritten(outcome, path, std::strerror(error));
  uint64_t bytes = 0;
  DrawingsReader drawings;
  // A null reader counts the bytes without gathering drawings.
  const bool counted =
      CountDocumentBytes(bytes, reason, options.drawPictures ? &drawings : nullptr);
  RecordDocument(outcome, path, bytes);
  if (!counted) return ReportUnwritten(outcome, path, reason);
  // Tested before the document, so when neither can be replaced the picture is the one reported.
  if (there && options.drawPictures && !MayReplaceOutput(picture, error))
    return ReportUnwritten(outcome, path, std::strerror(error), picturePath);
  if (there && !MayReplaceOutput(place, error))
    return ReportUnwritten(outcome, path, std::strerror(error));
  // Does not depend on there, so unplaced drawings are warned of even when the directory is not
  // open.
  if (options.drawPictures)
    ReportUnplacedDrawings(outcome, input.shownName, UnplacedDrawings(drawings.Drawings()));
  return ReportWritten(outcome, path, " (checked)");
}

const char kStandardOutputName[] = "stdout";

// Writes the document's text whole onto standard output, nothing when it
// cannot be made, bytes then how many were written; an ending signal
// that interrupts a write is acted on at once.
bool WriteDocumentToStandardOutput(uint64_t& bytes, std::string& reason) {
  bytes = 0;
  std::string text;
  // The text is complete in memory before the first write, so a failure here returns with bytes
  // still 0.
  if (!DocumentText(text, reason)) return false;
  size_t done = 0;
  const WriteEnd end = WriteWhole(STDOUT_FILENO, outputCalls.writeDescriptor, text, done);
  // If this call returns, the reason is taken from EINTR and not from errno, which the call may
  // have changed.
  if (end == WriteEnd::kCutShort) ActOnEndingSignal();
  // Taken on failure too: if 4096 of 10000 bytes went out before an error, bytes is 4096 and the
  // result is false.
  bytes = done;
  if (end == WriteEnd::kWhole) return true;
  reason = std::strerror(end == WriteEnd::kCutShort ? EINTR : errno);
  return false;
}

bool WriteToStandardOutput(const RunOptions& options, FileOutcome& outcome) {
  RecordDocument(outcome, kStandardOutputName, 0);
  if (!standardOutputRefusal.empty())
    return ReportUnwritten(outcome, kStandardOutputName, standardOutputRefusal);
  uint64_t bytes = 0;
  std::string reason;
  // Neither branch looks at drawPictures, so no picture goes with a document on standard output.
  const bool written = options.checkOnly
                           ? CountDocumentBytes(bytes, reason)
                           : WriteDocumentToStandardOutput(bytes, reason);
  RecordDocument(outcome, kStandardOutputName, bytes);
  if (!written) return ReportUnwritten(outcome, kStandardOutputName, reason);
  return ReportWritten(outcome, kStandardOutputName, options.checkOnly ? " (checked)" : "");
}

}  // namespace

// Leaves errorLines alone, which RefuseUnderUnwritableDirectory relies on: its reason is said once
// for the batch, not for each file.
void RecordUnwritten(FileOutcome& outcome, const std::string& path, const std::string& reason,
                     const std::string& failedPath) {
  outcome.message =
      ConsoleBytes("Unable to write '" + BaseName(NameFromBytes(path.c_str())) + "'!");
  outcome.failedPath = failedPath;
  outcome.failureReason = reason;
}

bool PutNetDocument(const RunOptions& options, const RunInput& input, FileOutcome& outcome) {
  if (documentOnStandardOutput) return WriteToStandardOutput(options, outcome);
  RecordDocument(outcome, input.documentPath, 0);
  // Starts as the reason the input came with, which is reported when no document was named;
  // MayTakeDocumentPath runs only for a named one and can put its own reason here.
  std::string reason = input.documentReason;
  if (!input.documentNamed || !MayTakeDocumentPath(input, reason))
    return ReportUnwritten(outcome, input.documentPath, reason);
  return options.checkOnly ? CheckDocumentPlace(options, outcome, input)
                           : PutDocumentInPlace(options, outcome, input);
}

