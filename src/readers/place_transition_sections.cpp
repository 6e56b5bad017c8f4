/*
 * Both section readers run ReadNodeSection, which moves the file's cursor through one section.
 * GetNode takes the description line, ReadComment the lines up to the first that begins with "M ",
 * and the loop after it turns graphics lines into drawings until "}". The NodeRecord from GetNode
 * holds the elements that AppendDrawing adds to, so a second section with the same number extends
 * the same node. A step that fails ends the section at once, and elements appended before it stay
 * in the document.
 */
#include "readers/place_transition_sections.h"

#include "document/element_names.h"
#include "document/element_shapes.h"
#include "document/net_document.h"
#include "document/xml_text.h"
#include "readers/line_pattern.h"
#include "readers/line_text.h"
#include "readers/node_records.h"
#include "readers/number_text.h"
#include "readers/read_failure.h"
#include "readers/sentinel_lines.h"

using namespace xercesc;

// AppendDrawing indexes the groups of both patterns alike, so the seven groups must keep the same
// order in each. The patterns differ in the numbers required after them: two for a place, three
// for a transition.
const LinePattern placeGraphicsPattern(
    "M ([012]) I ([0-9]+) N ([0-9]+) ([-0-9]+) ([-0-9]+) ([-0-9]+) "
    "([-0-9]+) [-0-9]+ [-0-9]+");
const LinePattern transitionGraphicsPattern(
    "M ([012]) I ([0-9]+) N ([0-9]+) ([-0-9]+) ([-0-9]+) ([-0-9]+) "
    "([-0-9]+) [-0-9]+ [-0-9]+ [-0-9]+");

namespace {

// Steps onto the next line of the section and trims it into line. False
// when that line is a sentinel: the section was never closed.
bool NextSectionLine(wxTextFile& inputText, wxString& line) {
  // GetNextLine moves the cursor first, so GetCurrentLine then names the line just read. Trimming
  // changes the caller's copy, not the file's line.
  line = inputText.GetNextLine();
  if (IsSentinelLine(inputText, inputText.GetCurrentLine())) return FailUnclosed();
  TrimWhiteSpace(line);
  return true;
}

// Undoes the escapes of a comment line of a place or transition and strips
// its enclosing quotes.
void UnescapeNodeCommentLine(wxString& line) {
  // The enclosing quotes come off last and one at each end, so "say \"hi\"" first becomes "say
  // "hi"" and then say "hi", keeping the inner quote at the end.
  line.Replace(L"\\\"", L"\"");
  line.Replace(L"\\\\", L"\\");
  if (line.StartsWith(L"\"")) line.erase(0, 1);
  if (line.EndsWith(L"\"")) line.RemoveLast();
}

// Collects the comment lines up to the first line beginning with "M ",
// which is left in line.
bool ReadComment(wxTextFile& inputText, wxString& line, wxString& comment) {
  if (!NextSectionLine(inputText, line)) return false;
  while (!line.StartsWith(L"M ")) {
    if (!line.empty()) {
      if (HoldsNonXmlCharacter(line)) return FailOnControlCharacter(line, "comment");
      UnescapeNodeCommentLine(line);
      // Blank lines add nothing: "a", a blank line and "b" give a and b with one line break
      // between. A quoted empty line after "a" is not blank here and still adds its break.
      if (!comment.empty()) comment += '\n';
      comment += line;
    }
    if (!NextSectionLine(inputText, line)) return false;
  }
  return true;
}

void AppendDrawing(NodeKind kind, const NodeRecord& record,
                   const TextSpan* groups) {
  const XmlText id(groups[1].data, groups[1].size);
  const XmlText net(NetNumberText(groups[2]));
  // The patterns admit modes 0, 1 and 2 alone, so the empty state stands for mode 0.
  const int32_t modeNumber = TextToInt(groups[0].data, groups[0].size);
  const XMLCh* const state = modeNumber == 1   ? u"4"
                             : modeNumber == 2 ? u"8"
                                               : u"";
  AppendNodeGraphic(record.nodeGraphics, id, net, groups[3].ToXml(),
                    groups[4].ToXml(), state);

  // Only the name label takes offsets from the line, groups 5 and 6; the other labels are given
  // empty ones.
  AppendLabelGraphic(record.nameGraphics, id, net,
                     XmlText(groups[5].data, groups[5].size),
                     XmlText(groups[6].data, groups[6].size));
  // BuildNode sets markingGraphics for places only, so a transition has no element to add this
  // label to.
  if (kind == NodeKind::kPlace)
    AppendLabelGraphic(record.markingGraphics, id, net, u"", u"");
  AppendLabelGraphic(record.idGraphics, id, net, u"", u"");
  AppendLabelGraphic(record.commentGraphics, id, net, u"", u"");
}

bool ReadNodeSection(NodeKind kind, wxTextFile& inputText,
                     const wxString& argument) {
  // Must run before the cursor moves, as the index noted is that of the opening line, which
  // FailUnclosed later reports.
  NoteSectionOpened(kind == NodeKind::kPlace ? "place" : "transition",
                    inputText.GetCurrentLine());
  DOMElement* classElement = kind == NodeKind::kPlace
                                 ? placeClassElement
                                 : transitionClassElement;
  if (netDocument == nullptr || classElement == nullptr) return FailWithoutDocument();
  const int32_t number = TextToInt(argument);
  NodeRecord* record = GetNode(kind, inputText, number);
  if (record == nullptr) return false;

  wxString line;
  wxString comment;
  if (!ReadComment(inputText, line, comment)) return false;
  // Set even for an empty comment, and before the loop, because every drawing appends a label to
  // commentGraphics.
  record->commentGraphics = AppendAttribute(record->nodeElement, kCommentField,
                                            XmlText(comment));

  const LinePattern& pattern = kind == NodeKind::kPlace
                                   ? placeGraphicsPattern
                                   : transitionGraphicsPattern;
  TextSpan groups[7];
  // ReadComment left the first "M " line in line, so it is tested before the cursor steps on. A
  // line that does not match the pattern is passed over without failing the section.
  while (line != L"}") {
    if (HoldsGraphicsStart(line, L"012") &&
        MatchGroups(pattern, line, groups, 7))
      AppendDrawing(kind, *record, groups);
    if (!NextSectionLine(inputText, line)) return false;
  }
  return true;
}

}  // namespace

bool ReadPlaceSection(wxTextFile& inputText, const wxString& argument) {
  return ReadNodeSection(NodeKind::kPlace, inputText, argument);
}

bool ReadTransitionSection(wxTextFile& inputText, const wxString& argument) {
  return ReadNodeSection(NodeKind::kTransition, inputText, argument);
}
