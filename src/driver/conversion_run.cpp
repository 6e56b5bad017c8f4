#include "driver/conversion_run.h"

#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include <xercesc/util/OutOfMemoryException.hpp>

#include "document/net_document.h"
#include "document/node_registry.h"
#include "document/xml_engine.h"
#include "document/xml_text.h"
#include "driver/document_output.h"
#include "options/run_options.h"
#include "places/document_places.h"
#include "readers/arc_section.h"
#include "readers/coarse_section.h"
#include "readers/comment_section.h"
#include "readers/file_names.h"
#include "readers/input_encoding.h"
#include "readers/place_transition_sections.h"
#include "readers/read_failure.h"
#include "readers/sentinel_lines.h"
#include "records/console.h"
#include "records/progress.h"

const LinePattern headerPattern("# NEK V4.3 petri net");
const LinePattern sectionPattern("([CVPTA]) {(.*)");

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

// A failed conversion leaves an earlier document as it was; said so that
// it is not taken for this input's.
wxString EarlierDocumentNote(const RunOptions& options, const RunInput& input) {
  std::string path;
  if (documentOnStandardOutput || !EarlierDocumentExists(options, input, path))
    return wxString();
  return "; the earlier " + NameFromBytes(path.c_str()) +
         " is kept and was not made from this input";
}

// Standard error says where the file failed, with the line when the
// failure is in one (line 0 for none), and which rule it broke.
bool ReportFailure(const RunOptions& options, const RunInput& input, FileOutcome& outcome,
                   size_t line, const std::string& reason) {
  const wxString where = line == 0 ? wxString() : wxString::Format("%zu:", line);
  SayOfFile(outcome, "nek2travix: " + input.shownName + ":" + where + " " +
                         NameFromBytes(reason.c_str()) + EarlierDocumentNote(options, input));
  outcome.failureLine = line;
  outcome.failureReason = reason;
  return false;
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

bool FailOnLine(const RunOptions& options, const RunInput& input, FileOutcome& outcome,
                const wxTextFile& inputText, size_t line, const std::string& reason,
                bool undecoded = false) {
  outcome.message = "error in line " + std::to_string(line) + ".";
  outcome.failureLineText = LineTextOf(inputText, line, undecoded);
  return ReportFailure(options, input, outcome, line, reason);
}

// The header is looked at before a file read as UTF-8 is decoded.
bool FailAsNoNekFile(const RunOptions& options, const RunInput& input, FileOutcome& outcome,
                     const wxTextFile& inputText, const std::string& reason) {
  outcome.message = "No V4.3 nek file!";
  outcome.failureLineText = LineTextOf(inputText, 1, options.readAsUtf8);
  return ReportFailure(options, input, outcome, 1, reason);
}

bool WriteNetDocument(const RunOptions& options, const RunInput& input, FileOutcome& outcome) {
  if (CreateWriter()) return PutNetDocument(options, input, outcome);
  outcome.message = "Unable to create DOM writer!";
  errorFlag = true;
  return ReportFailure(options, input, outcome, 0, "the XML engine has no serializer");
}

bool BuildAndWriteDocument(const RunOptions& options, const RunInput& input,
                           FileOutcome& outcome, wxTextFile& inputText) {
  StartNetDocument(XmlText(NameLetters(BaseName(input.shownName))));
  if (WalkSections(inputText)) {
    outcome.counts = CountsOfDocument();
    return WriteNetDocument(options, input, outcome);
  }
  return FailOnLine(options, input, outcome, inputText, inputText.GetCurrentLine(), failureReason);
}

}  // namespace

bool ConversionRun(const RunOptions& options, const RunInput& input, wxTextFile& inputText,
                   FileOutcome& outcome) {
  outcome.consoleName = ConsoleBytes(BaseName(input.shownName));
  ClearReadFailure();
  const std::string marked = MarkedUnicodeText(inputText.GetLine(0));
  if (!marked.empty())
    return FailAsNoNekFile(options, input, outcome, inputText, marked + " text, not a NEK V4.3 file");
  if (options.readAsUtf8) DropUtf8Mark(inputText);
  if (!MatchGroups(headerPattern, inputText.GetLine(0), nullptr, 0))
    return FailAsNoNekFile(options, input, outcome, inputText, "first line is not a NEK V4.3 header");
  size_t badLine = 0;
  if (options.readAsUtf8 && !DecodeUtf8Lines(inputText, badLine))
    return FailOnLine(options, input, outcome, inputText, badLine + 1, "invalid UTF-8 in line", true);
  if (!options.readAsUtf8 && HoldsUtf8Text(inputText))
    outcome.errorLines.push_back(WarningLine(
        input.shownName, "holds UTF-8 text; read as Latin-1 (--encoding=utf-8 reads it as UTF-8)"));
  bool written = false;
  bool outOfMemory = false;
  // The document of a huge net can take more memory than there is; that
  // file fails alone and the batch goes on. Its reason is said once the
  // document has given its memory back.
  try {
    written = BuildAndWriteDocument(options, input, outcome, inputText);
  } catch (const xercesc::OutOfMemoryException&) {
    outOfMemory = true;
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  EndNetDocument();
  if (!outOfMemory) return written;
  outcome.message = "Out of memory!";
  outcome.failedPath.clear();
  return ReportFailure(options, input, outcome, 0, "the conversion needs more memory than there is");
}
