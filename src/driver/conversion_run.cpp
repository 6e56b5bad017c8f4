#include "driver/conversion_run.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include <xercesc/util/OutOfMemoryException.hpp>

#include "document/net_document.h"
#include "document/node_registry.h"
#include "document/output_file.h"
#include "document/xml_engine.h"
#include "document/xml_text.h"
#include "driver/command_line.h"
#include "records/console.h"
#include "places/document_places.h"
#include "readers/file_names.h"
#include "records/progress.h"
#include "picture/net_drawings.h"
#include "picture/net_picture.h"
#include "readers/arc_section.h"
#include "readers/coarse_section.h"
#include "readers/comment_section.h"
#include "readers/place_transition_sections.h"
#include "readers/read_failure.h"
#include "readers/sentinel_lines.h"
#include "places/input_identities.h"

const LinePattern headerPattern("# NEK V4.3 petri net");
const LinePattern sectionPattern("([CVPTA]) {(.*)");

bool documentOnStandardOutput = false;
std::string standardOutputRefusal;
const char kReplacesInput[] = "would replace an input file";

namespace {

// A line can match the section pattern only where a section letter stands
// right before " {"; every other line is passed over without running it.
bool MayOpenSection(const wxString& line) {
  const wxChar* text = line.wc_str();
  for (size_t i = 0; i + 2 < line.length(); ++i) {
    if (text[i + 1] != ' ' || text[i + 2] != '{') continue;
    const wxChar letter = text[i];
    if (letter == 'C' || letter == 'V' || letter == 'P' || letter == 'T' ||
        letter == 'A')
      return true;
  }
  return false;
}

bool ReadSection(wxTextFile& inputText, const TextSpan* groups) {
  const wxChar letter = groups[0].data[0];
  if (letter == 'A') return ReadArcSection(inputText);
  if (letter == 'C') return ReadCommentSection(inputText);
  const wxString argument = groups[1].ToString().Trim(false);
  if (letter == 'P') return ReadPlaceSection(inputText, argument);
  if (letter == 'T') return ReadTransitionSection(inputText, argument);
  return ReadCoarseSection(inputText, argument);
}

// Walks the lines after the header; false when a reader failed, with the
// failing line's number, counted from 1, left in the cursor.
bool WalkSections(wxTextFile& inputText) {
  const size_t endLine = WalkEndLine(inputText);
  inputText.GoToLine(0);
  while (!errorFlag) {
    if (inputText.GetCurrentLine() >= endLine) return true;
    CountWalkStep(inputText.GetCurrentLine(), endLine);
    const wxString& line = inputText.GetLine(inputText.GetCurrentLine());
    TextSpan groups[2];
    if (MayOpenSection(line) && MatchGroups(sectionPattern, line, groups, 2))
      errorFlag = !ReadSection(inputText, groups);
    inputText.GoToLine(inputText.GetCurrentLine() + 1);
  }
  return false;
}

// The length of the well-formed UTF-8 sequence that begins at index at of
// text, whose characters are the bytes read, with its character in code; 0
// when none begins there.
size_t Utf8SequenceAt(const wxString& text, size_t at, wxUint32& code) {
  const wxUint32 lead = static_cast<wxUint32>(text[at]);
  code = lead;
  if (lead < 0x80) return 1;
  size_t length = 4;
  wxUint32 low = 0x80;
  wxUint32 high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead == 0xF0) {
    low = 0x90;
  } else if (lead == 0xF4) {
    high = 0x8F;
  } else if (lead < 0xF1 || lead > 0xF3) {
    return 0;
  }
  code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (at + i >= text.length()) return 0;
    const wxUint32 next = static_cast<wxUint32>(text[at + i]);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    code = code << 6 | (next & 0x3F);
  }
  return length;
}

// Replaces the bytes of line by the characters they encode in UTF-8; false
// when they are not well-formed UTF-8.
bool DecodeUtf8Line(wxString& line) {
  wxString decoded;
  decoded.reserve(line.length());
  wxUint32 code = 0;
  for (size_t at = 0; at < line.length();) {
    const size_t length = Utf8SequenceAt(line, at, code);
    if (length == 0) return false;
    decoded += wxUniChar(code);
    at += length;
  }
  line = decoded;
  return true;
}

size_t FileLineCount(const wxTextFile& inputText) {
  return inputText.GetLineCount() - sentinelLineCount;
}

// Decodes the file's lines from UTF-8; false, with the index of the first
// line that is not well-formed in badLine, when one is not.
bool DecodeUtf8Lines(wxTextFile& inputText, size_t& badLine) {
  for (badLine = 0; badLine < FileLineCount(inputText); ++badLine) {
    if (!DecodeUtf8Line(inputText[badLine])) return false;
  }
  return true;
}

// True when the bytes of the file's lines are well-formed UTF-8 with at
// least one sequence of more than one byte.
bool HoldsUtf8Text(const wxTextFile& inputText) {
  bool multiByte = false;
  wxUint32 code = 0;
  for (size_t index = 0; index < FileLineCount(inputText); ++index) {
    const wxString& line = inputText.GetLine(index);
    for (size_t at = 0; at < line.length();) {
      const size_t length = Utf8SequenceAt(line, at, code);
      if (length == 0) return false;
      multiByte = multiByte || length > 1;
      at += length;
    }
  }
  return multiByte;
}

// The name of the text that the byte-order mark at the start of line
// begins; empty when it begins none.
const char* MarkedUnicodeText(const wxString& line) {
  if (line.StartsWith(wxString(L"\xFF\xFE\0\0", 4)) ||
      line.StartsWith(wxString(L"\0\0\xFE\xFF", 4)))
    return "UTF-32";
  if (line.StartsWith(L"\xFF\xFE") || line.StartsWith(L"\xFE\xFF")) return "UTF-16";
  return "";
}

// A failed conversion leaves an earlier document as it was; said so that
// it is not taken for this input's.
wxString EarlierDocumentNote(const RunOptions& options, const wxString& inputName) {
  std::string path;
  if (documentOnStandardOutput || !EarlierDocumentExists(options, inputName, path))
    return wxString();
  return "; the earlier " + NameFromBytes(path.c_str()) +
         " is kept and was not made from this input";
}

// Standard error says where the file failed, with the line when the
// failure is in one (line 0 for none), and which rule it broke.
bool ReportFailure(const RunOptions& options, FileOutcome& outcome, const wxString& inputName,
                   size_t line, const std::string& reason) {
  const wxString where = line == 0 ? wxString() : wxString::Format("%zu:", line);
  SayOfFile(outcome, "nek2travix: " + inputName + ":" + where + " " +
                         NameFromBytes(reason.c_str()) + EarlierDocumentNote(options, inputName));
  outcome.failureLine = line;
  outcome.failureReason = reason;
  return false;
}

// Standard error says why and which of its files failed it, at
// failedPath: the document or its picture.
bool ReportUnwritten(FileOutcome& outcome, const std::string& path, const std::string& reason,
                     const std::string& failedPath) {
  RecordUnwritten(outcome, path, reason, failedPath);
  SayOfFile(outcome, "nek2travix: " + NameFromBytes(failedPath.c_str()) + ": " +
                         NameFromBytes(reason.c_str()));
  return false;
}

bool ReportUnwritten(FileOutcome& outcome, const std::string& path, const std::string& reason) {
  return ReportUnwritten(outcome, path, reason, path);
}

bool ReportWritten(FileOutcome& outcome, const std::string& path, const char* note) {
  outcome.message = ConsoleBytes("-> '" + BaseName(NameFromBytes(path.c_str())) + "'" + note);
  return true;
}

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
  DocumentDirectory(const DocumentDirectory&) = delete;
  DocumentDirectory& operator=(const DocumentDirectory&) = delete;

 private:
  OutputPlace& place_;
};

// Records how many drawings the picture of inputName cannot place, and
// warns of them on standard error when there are any.
void ReportUnplacedDrawings(FileOutcome& outcome, const wxString& inputName, uint64_t unplaced) {
  outcome.unplaced = unplaced;
  if (unplaced > 0)
    outcome.errorLines.push_back(
        WarningLine(inputName, wxString::Format("%llu drawing%s could not be placed",
                                                static_cast<unsigned long long>(unplaced),
                                                unplaced == 1 ? "" : "s")));
}

// The document at place, whose path is path, and its picture beside it in
// the same directory.
bool WriteDocumentAndPicture(FileOutcome& outcome, const wxString& inputName,
                             const OutputPlace& place, const std::string& path) {
  const std::string picturePath = PictureName(path);
  uint64_t unplaced = 0;
  DrawingsReader drawings;
  CompanionFile picture{{place.directory, PictureName(place.name), PictureName(place.path)},
                        [&drawings, &unplaced](PendingOutput& output) {
                          WriteNetPicture(drawings.Drawings(), output, unplaced);
                        },
                        &drawings};
  std::string failure;
  if (IsInputFile(place.directory, picture.place.name))
    return ReportUnwritten(outcome, path, kReplacesInput, picturePath);
  if (!MayRenameOver(picture.place, failure))
    return ReportUnwritten(outcome, path, failure, picturePath);
  uint64_t bytes = 0;
  const bool written = WriteDocument(place, bytes, failure, &picture);
  RecordDocument(outcome, path, bytes);
  if (!written) return ReportUnwritten(outcome, path, failure, picture.failed ? picturePath : path);
  ReportUnplacedDrawings(outcome, inputName, unplaced);
  return ReportWritten(outcome, path, "");
}

bool PutDocumentInPlace(const RunOptions& options, FileOutcome& outcome,
                        const wxString& inputName, const std::string& path) {
  OutputPlace place;
  const DocumentDirectory directory(place);
  std::string reason;
  if (OpenDocumentDirectory(options, inputName, true, place, reason) != DirectoryState::kOpen)
    return ReportUnwritten(outcome, path, reason);
  if (IsInputFile(place.directory, place.name))
    return ReportUnwritten(outcome, path, kReplacesInput);
  if (!MayRenameOver(place, reason)) return ReportUnwritten(outcome, path, reason);
  if (options.drawPictures) return WriteDocumentAndPicture(outcome, inputName, place, path);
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
bool CheckDocumentPlace(const RunOptions& options, FileOutcome& outcome,
                        const wxString& inputName, const std::string& path) {
  OutputPlace place;
  const DocumentDirectory directory(place);
  std::string reason;
  const DirectoryState state = OpenDocumentDirectory(options, inputName, false, place, reason);
  if (state == DirectoryState::kFailed) return ReportUnwritten(outcome, path, reason);
  const bool there = state == DirectoryState::kOpen;
  if (there && IsInputFile(place.directory, place.name))
    return ReportUnwritten(outcome, path, kReplacesInput);
  if (there && !MayRenameOver(place, reason)) return ReportUnwritten(outcome, path, reason);
  const OutputPlace picture{place.directory, PictureName(place.name), PictureName(place.path)};
  const std::string picturePath = PictureName(path);
  if (there && options.drawPictures && IsInputFile(picture.directory, picture.name))
    return ReportUnwritten(outcome, path, kReplacesInput, picturePath);
  if (there && options.drawPictures && !MayRenameOver(picture, reason))
    return ReportUnwritten(outcome, path, reason, picturePath);
  int error = 0;
  if (!MayCreateOutputIn(place, error)) return ReportUnwritten(outcome, path, std::strerror(error));
  uint64_t bytes = 0;
  DrawingsReader drawings;
  const bool counted =
      CountDocumentBytes(bytes, reason, options.drawPictures ? &drawings : nullptr);
  RecordDocument(outcome, path, bytes);
  if (!counted) return ReportUnwritten(outcome, path, reason);
  if (there && options.drawPictures && !MayReplaceOutput(picture, error))
    return ReportUnwritten(outcome, path, std::strerror(error), picturePath);
  if (there && !MayReplaceOutput(place, error))
    return ReportUnwritten(outcome, path, std::strerror(error));
  if (options.drawPictures)
    ReportUnplacedDrawings(outcome, inputName, UnplacedDrawings(drawings.Drawings()));
  return ReportWritten(outcome, path, " (checked)");
}

const char kStandardOutputName[] = "stdout";

bool WriteToStandardOutput(const RunOptions& options, FileOutcome& outcome) {
  RecordDocument(outcome, kStandardOutputName, 0);
  if (!standardOutputRefusal.empty())
    return ReportUnwritten(outcome, kStandardOutputName, standardOutputRefusal);
  uint64_t bytes = 0;
  std::string reason;
  const bool written = options.checkOnly
                           ? CountDocumentBytes(bytes, reason)
                           : WriteDocumentToDescriptor(STDOUT_FILENO, bytes, reason);
  RecordDocument(outcome, kStandardOutputName, bytes);
  if (!written) return ReportUnwritten(outcome, kStandardOutputName, reason);
  return ReportWritten(outcome, kStandardOutputName, options.checkOnly ? " (checked)" : "");
}

bool WriteNetDocument(const RunOptions& options, FileOutcome& outcome,
                      const wxString& inputName) {
  if (!CreateWriter()) {
    outcome.message = "Unable to create DOM writer!";
    errorFlag = true;
    return ReportFailure(options, outcome, inputName, 0, "the XML engine has no serializer");
  }
  if (documentOnStandardOutput) return WriteToStandardOutput(options, outcome);
  std::string path;
  std::string reason;
  const bool named = DocumentPath(options, inputName, path, reason);
  RecordDocument(outcome, path, 0);
  if (!named || !MayTakeDocumentPath(inputName, path, reason))
    return ReportUnwritten(outcome, path, reason);
  return options.checkOnly ? CheckDocumentPlace(options, outcome, inputName, path)
                           : PutDocumentInPlace(options, outcome, inputName, path);
}

uint64_t BuiltCount(BuiltElement kind) {
  return builtElementCounts[static_cast<size_t>(kind)];
}

DocumentCounts CountsOfDocument() {
  DocumentCounts counts;
  counts.built = true;
  counts.places = BuiltCount(BuiltElement::kPlace);
  counts.transitions = BuiltCount(BuiltElement::kTransition);
  counts.coarsePlaces = BuiltCount(BuiltElement::kCoarsePlace);
  counts.coarseTransitions = BuiltCount(BuiltElement::kCoarseTransition);
  counts.arcs = BuiltCount(BuiltElement::kArc);
  counts.comments = BuiltCount(BuiltElement::kComment);
  counts.graphics = BuiltCount(BuiltElement::kGraphic);
  return counts;
}

constexpr size_t kLineTextLetters = 200;

// The text of the line numbered line (from 1) of the file, as the report
// shows a failure's line: its first characters, each that is a control
// character or no XML one as \xHH (\uHHHH above U+00FF), and, for a line
// left undecoded, each byte beyond ASCII too. None for a line past the
// file's end, such as a sentinel line.
std::optional<std::string> LineTextOf(const wxTextFile& inputText, size_t line, bool undecoded) {
  if (line == 0 || line > FileLineCount(inputText)) return std::nullopt;
  const wxString& text = inputText.GetLine(line - 1);
  wxString shown;
  for (size_t i = 0; i < text.length() && i < kLineTextLetters; ++i) {
    const wxUint32 code = static_cast<wxUint32>(text[i].GetValue());
    const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0) || !IsXmlCharacter(code) ||
                         (undecoded && code >= 0x80);
    if (!control)
      shown += wxUniChar(code);
    else if (code <= 0xFF)
      shown += wxString::Format("\\x%02X", code);
    else
      shown += wxString::Format("\\u%04X", code);
  }
  return std::string(shown.utf8_str());
}

bool FailOnLine(const RunOptions& options, FileOutcome& outcome, const wxTextFile& inputText,
                size_t line, const std::string& reason, bool undecoded = false) {
  outcome.message = "error in line " + std::to_string(line) + ".";
  outcome.failureLineText = LineTextOf(inputText, line, undecoded);
  return ReportFailure(options, outcome, inputText.GetName(), line, reason);
}

// The header is looked at before a file read as UTF-8 is decoded.
bool FailAsNoNekFile(const RunOptions& options, FileOutcome& outcome, const wxTextFile& inputText,
                     const std::string& reason) {
  outcome.message = "No V4.3 nek file!";
  outcome.failureLineText = LineTextOf(inputText, 1, options.readAsUtf8);
  return ReportFailure(options, outcome, inputText.GetName(), 1, reason);
}

bool BuildAndWriteDocument(const RunOptions& options, FileOutcome& outcome,
                           wxTextFile& inputText, const wxString& inputName) {
  StartNetDocument(XmlText(NameLetters(BaseName(inputName))));
  if (WalkSections(inputText)) {
    outcome.counts = CountsOfDocument();
    return WriteNetDocument(options, outcome, inputName);
  }
  return FailOnLine(options, outcome, inputText, inputText.GetCurrentLine(), failureReason);
}

}  // namespace

void RecordUnwritten(FileOutcome& outcome, const std::string& path, const std::string& reason,
                     const std::string& failedPath) {
  outcome.message =
      ConsoleBytes("Unable to write '" + BaseName(NameFromBytes(path.c_str())) + "'!");
  outcome.failedPath = failedPath;
  outcome.failureReason = reason;
}

bool ConversionRun(const RunOptions& options, wxTextFile& inputText, FileOutcome& outcome) {
  const wxString inputName = inputText.GetName();
  outcome.consoleName = ConsoleBytes(BaseName(inputName));
  ClearReadFailure();
  const std::string marked = MarkedUnicodeText(inputText.GetLine(0));
  if (!marked.empty())
    return FailAsNoNekFile(options, outcome, inputText, marked + " text, not a NEK V4.3 file");
  if (options.readAsUtf8 && FileLineCount(inputText) > 0 &&
      inputText.GetLine(0).StartsWith(L"\xEF\xBB\xBF"))
    inputText[0].erase(0, 3);
  if (!MatchGroups(headerPattern, inputText.GetLine(0), nullptr, 0))
    return FailAsNoNekFile(options, outcome, inputText, "first line is not a NEK V4.3 header");
  size_t badLine = 0;
  if (options.readAsUtf8 && !DecodeUtf8Lines(inputText, badLine))
    return FailOnLine(options, outcome, inputText, badLine + 1, "invalid UTF-8 in line", true);
  if (!options.readAsUtf8 && HoldsUtf8Text(inputText))
    outcome.errorLines.push_back(WarningLine(
        inputName, "holds UTF-8 text; read as Latin-1 (--encoding=utf-8 reads it as UTF-8)"));
  bool written = false;
  bool outOfMemory = false;
  // The document of a huge net can take more memory than there is; that
  // file fails alone and the batch goes on. Its reason is said once the
  // document has given its memory back.
  try {
    written = BuildAndWriteDocument(options, outcome, inputText, inputName);
  } catch (const xercesc::OutOfMemoryException&) {
    outOfMemory = true;
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  EndNetDocument();
  if (!outOfMemory) return written;
  outcome.message = "Out of memory!";
  outcome.failedPath.clear();
  return ReportFailure(options, outcome, inputName, 0,
                       "the conversion needs more memory than there is");
}
