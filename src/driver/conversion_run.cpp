#include "driver/conversion_run.h"

#include <sys/stat.h>

#include <new>
#include <string>

#include <xercesc/util/OutOfMemoryException.hpp>

#include "document/net_document.h"
#include "document/node_registry.h"
#include "document/xml_engine.h"
#include "document/xml_text.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/file_names.h"
#include "driver/progress.h"
#include "picture/net_picture.h"
#include "readers/arc_section.h"
#include "readers/coarse_section.h"
#include "readers/comment_section.h"
#include "readers/place_transition_sections.h"
#include "readers/read_failure.h"
#include "readers/sentinel_lines.h"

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
wxString EarlierDocumentNote(const wxString& inputName) {
  const wxString outputName = inputName + ".tvnek";
  struct stat output;
  if (stat(NameBytes(outputName).c_str(), &output) != 0 || !S_ISREG(output.st_mode))
    return wxString();
  return "; the earlier " + outputName + " is kept and was not made from this input";
}

// Standard error says where the file failed, with the line when the
// failure is in one (line 0 for none), and which rule it broke.
bool ReportFailure(const wxString& inputName, size_t line, const std::string& reason) {
  const wxString where = line == 0 ? wxString() : wxString::Format("%zu:", line);
  WriteStandardError("nek2travix: " + inputName + ":" + where + " " +
                     NameFromBytes(reason.c_str()) + EarlierDocumentNote(inputName) + "\n");
  RecordFailure(line, reason);
  return false;
}

// The console line says that the file was not written, standard error why
// and which of its files failed it: the document or its picture.
bool ReportUnwritten(const wxString& outputName, const std::string& reason,
                     const wxString& failedName) {
  AddToConsoleLine(" Unable to write '" + BaseName(outputName) + "'!\n");
  WriteStandardError("nek2travix: " + failedName + ": " +
                     NameFromBytes(reason.c_str()) + "\n");
  return false;
}

bool ReportUnwritten(const wxString& outputName, const std::string& reason) {
  return ReportUnwritten(outputName, reason, outputName);
}

// The picture's name is the document's with .svg for .tvnek.
wxString PictureName(const wxString& outputName) {
  wxString pictureName = outputName;
  pictureName.EndsWith(".tvnek", &pictureName);
  return pictureName + ".svg";
}

bool WriteDocumentAndPicture(const wxString& inputName, const wxString& outputName) {
  const wxString pictureName = PictureName(outputName);
  uint64_t unplaced = 0;
  CompanionFile picture{NameBytes(pictureName), [&unplaced](PendingOutput& output) {
                          WriteNetPicture(netDocument, output, unplaced);
                        }};
  if (IsInputFile(picture.path))
    return ReportUnwritten(outputName, "would replace an input file", pictureName);
  std::string failure;
  if (!WriteDocument(NameBytes(outputName), failure, &picture))
    return ReportUnwritten(outputName, failure, picture.failed ? pictureName : outputName);
  RecordUnplacedDrawings(unplaced);
  if (unplaced > 0)
    WriteStandardError(wxString::Format("nek2travix: %s: %llu drawing%s could not be placed\n",
                                        inputName, static_cast<unsigned long long>(unplaced),
                                        unplaced == 1 ? "" : "s"));
  return true;
}

bool WriteNetDocument(const wxString& inputName) {
  if (!CreateWriter()) {
    AddToConsoleLine(" Unable to create DOM writer!\n");
    errorFlag = true;
    return ReportFailure(inputName, 0, "the XML engine has no serializer");
  }
  const wxString outputName = inputName + ".tvnek";
  const std::string outputPath = NameBytes(outputName);
  if (IsInputFile(outputPath))
    return ReportUnwritten(outputName, "would replace an input file");
  if (drawPictures) {
    if (!WriteDocumentAndPicture(inputName, outputName)) return false;
  } else {
    std::string failure;
    if (!WriteDocument(outputPath, failure)) return ReportUnwritten(outputName, failure);
  }
  AddToConsoleLine(" -> '" + BaseName(outputName) + "'\n");
  return true;
}

bool BuildAndWriteDocument(wxTextFile& inputText, const wxString& inputName) {
  StartNetDocument(XmlText(NameLetters(BaseName(inputName))));
  if (WalkSections(inputText)) return WriteNetDocument(inputName);
  const size_t line = inputText.GetCurrentLine();
  AddToConsoleLine(wxString::Format(" error in line %zu.\n", line));
  return ReportFailure(inputName, line, failureReason);
}

}  // namespace

bool ConversionRun(wxTextFile& inputText) {
  const wxString inputName = inputText.GetName();
  AddToConsoleLine("'" + BaseName(inputName) + "'");
  ClearReadFailure();
  if (!MatchGroups(headerPattern, inputText.GetLine(0), nullptr, 0)) {
    AddToConsoleLine(" No V4.3 nek file!\n");
    return ReportFailure(inputName, 1, "first line is not a NEK V4.3 header");
  }
  bool written = false;
  bool outOfMemory = false;
  // The document of a huge net can take more memory than there is; that
  // file fails alone and the batch goes on. Its reason is said once the
  // document has given its memory back.
  try {
    written = BuildAndWriteDocument(inputText, inputName);
  } catch (const xercesc::OutOfMemoryException&) {
    outOfMemory = true;
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  if (outOfMemory) EndConsoleLineOutOfMemory();
  EndNetDocument();
  if (outOfMemory)
    return ReportFailure(inputName, 0, "the conversion needs more memory than there is");
  return written;
}
