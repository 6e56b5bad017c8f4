/*
 * Reads an arc section into one edge element of the net document. ReadArcSection matches the
 * description line, appends the edge, and then has ReadDrawingLines hand it each body line, which
 * AppendDrawing turns into attributes of the edge, a graphic, or both. The document and the edge
 * class element must exist before the section is read. End points are written as the ids that the
 * node registry gives for a kind and number, not as the numbers in the text.
 */
#include "readers/arc_section.h"

#include <wx/tokenzr.h>

#include "document/element_names.h"
#include "document/element_shapes.h"
#include "document/net_document.h"
#include "document/node_registry.h"
#include "document/xml_text.h"
#include "readers/drawing_lines.h"
#include "readers/line_pattern.h"
#include "readers/line_text.h"
#include "readers/number_text.h"
#include "readers/read_failure.h"
#include "readers/sentinel_lines.h"

using namespace xercesc;

// Only the multiplicity is captured: in "x 2 5 [a] 0 1" it is the 2, and the other fields just
// have to be there.
const LinePattern arcDescriptionPattern(
    ".+ ([0-9]+) [0-9]+ \\[.+\\] [0123] [01234]");
// The two numbers between the label offsets and the point count are matched but not captured, so
// they take no place in GraphicsGroup.
const LinePattern arcGraphicsPattern(
    "M ([0123]) I ([0-9]+) N ([0-9]+) ([PTV]) ([0-9]+) I ([0-9]+) "
    "N ([0-9]+) ([PTV]) ([0-9]+) I ([0-9]+) N ([0-9]+) ([-0-9]+) "
    "([-0-9]+) [-0-9]+ [-0-9]+ ([0-9]+) ([ 0-9]+)");

namespace {

// The groups of a graphics line, in the order of the pattern.
enum GraphicsGroup {
  kMode,
  kGraphicNumber,
  kNetNumber,
  kSourceKind,
  kSourceNumber,
  kSourceGraphic,
  kSourceNet,
  kTargetKind,
  kTargetNumber,
  kTargetGraphic,
  kTargetNet,
  kLabelX,
  kLabelY,
  kPointCount,
  kPointCoordinates,
  // Comes out as 15, the number of captured groups, and sizes the array for them. It must stay
  // last, and a group added to the pattern needs its enumerator at the same place.
  kGraphicsGroups
};

// The parts of an edge that its drawings add to. The elements belong to the DOM document, so an
// Edge can be copied freely and frees nothing.
struct Edge {
  DOMElement* element;
  DOMElement* nameGraphics;
  DOMElement* multiplicityGraphics;
  DOMElement* graphics;
};

wxString EndpointOf(const TextSpan& kind, const TextSpan& number) {
  return EndpointId(kind.ToString(), TextToInt(number.data, number.size));
}

// The mode decides what a line adds: 0 sets the edge's ends and net and draws a graphic, 1 only
// sets the ends and net, 2 and 3 only draw a graphic, with state 8 and 4.
void AppendDrawing(const Edge& edge, const TextSpan* groups) {
  const TextSpan& modeText = groups[kMode];
  const int32_t mode = TextToInt(modeText.data, modeText.size);
  const wxString source = EndpointOf(groups[kSourceKind], groups[kSourceNumber]);
  const wxString target = EndpointOf(groups[kTargetKind], groups[kTargetNumber]);
  const XmlText net(NetNumberText(groups[kNetNumber]));

  if (mode == 0 || mode == 1) {
    edge.element->setAttribute(kSourceAttribute, XmlText(source));
    edge.element->setAttribute(kTargetAttribute, XmlText(target));
    edge.element->setAttribute(kNetAttribute, net);
    if (mode == 1) return;
  }
  const XmlText id = groups[kGraphicNumber].ToXml();
  DOMElement* graphic = AppendElement(edge.graphics, kGraphicTag);
  graphic->setAttribute(kIdAttribute, id);
  graphic->setAttribute(kNetAttribute, net);
  graphic->setAttribute(kSourceAttribute, groups[kSourceGraphic].ToXml());
  graphic->setAttribute(kTargetAttribute, groups[kTargetGraphic].ToXml());
  if (mode == 3) graphic->setAttribute(kStateAttribute, u"4");
  if (mode == 2) graphic->setAttribute(kStateAttribute, u"8");
  CountBuiltElement(BuiltElement::kGraphic);
  AppendPoints(graphic, groups[kPointCount].ToString(),
               groups[kPointCoordinates].ToString());

  const XmlText xoff = groups[kLabelX].ToXml();
  const XmlText yoff = groups[kLabelY].ToXml();
  // An arc line carries one pair of offsets, which serves both the name and the multiplicity
  // label.
  AppendLabelGraphic(edge.nameGraphics, id, net, xoff, yoff);
  AppendLabelGraphic(edge.multiplicityGraphics, id, net, xoff, yoff);
}

// The text with every run of blanks made one blank. The tokenizer looks
// ahead over the rest of a run at each blank of it, which on a long run
// costs the square of its length; it splits the result into the same items.
wxString SingleBlanks(const wxString& text) {
  const wxChar* chars = text.wc_str();
  wxString single;
  single.reserve(text.length());
  for (size_t i = 0; i < text.length(); ++i) {
    // A blank is dropped only when a blank stands before it, so "1   2  3" becomes "1 2 3". The
    // test for i == 0 keeps chars[i - 1] inside the text.
    if (chars[i] != ' ' || i == 0 || chars[i - 1] != ' ') single += chars[i];
  }
  return single;
}

Edge AppendEdge(const TextSpan& multiplicity) {
  Edge edge;
  edge.element = AppendElement(edgeClassElement, kEdgeTag);
  // The arc's name is left empty, but its attribute is needed to hold the name label graphics.
  edge.nameGraphics = AppendAttribute(edge.element, kNameField, u"");
  edge.multiplicityGraphics =
      AppendAttribute(edge.element, kMultiplicityField, multiplicity.ToXml());
  edge.graphics = AppendElement(edge.element, kGraphicsTag);
  CountBuiltElement(BuiltElement::kArc);
  return edge;
}

}  // namespace

bool ReadArcSection(wxTextFile& inputText) {
  NoteSectionOpened("arc", inputText.GetCurrentLine());
  if (netDocument == nullptr || edgeClassElement == nullptr) return FailWithoutDocument();
  const wxString& descriptionLine = inputText.GetNextLine();
  // Tested before the pattern, so that a section cut off here is reported as unclosed and not as a
  // bad description.
  if (IsSentinelLine(inputText, inputText.GetCurrentLine())) return FailUnclosed();
  TextSpan multiplicity;
  if (!MatchGroups(arcDescriptionPattern, descriptionLine, &multiplicity, 1))
    return FailUnmatched("description");
  const Edge edge = AppendEdge(multiplicity);

  // Passes over the line after the description without looking at it; the drawings start on the
  // one after that.
  inputText.GetNextLine();
  // One array serves all lines, since AppendDrawing is done with it before the next line is
  // matched.
  TextSpan groups[kGraphicsGroups];
  return ReadDrawingLines(inputText, [&](const wxString& line) {
    if (!HoldsGraphicsStart(line, L"0123") ||
        !MatchGroups(arcGraphicsPattern, line, groups, kGraphicsGroups))
      return false;
    AppendDrawing(edge, groups);
    return true;
  });
}

// The graphics pattern admits only P, T and V, so "#####" can come only from other callers.
wxString EndpointId(const wxString& kind, int32_t number) {
  if (kind == L"P") return DecimalText(GetPlaceId(number));
  if (kind == L"T") return DecimalText(GetTransitionId(number));
  if (kind == L"V") return DecimalText(GetCoarseId(number));
  return L"#####";
}

// The count is written as given and not compared with the pairs: "10 20 30 40" makes the points
// (10, 20) and (30, 40) whatever it says. The result is true in every case.
bool AppendPoints(DOMElement* graphic, const wxString& count,
                  const wxString& coordinates) {
  DOMElement* points = AppendElement(graphic, kPointsTag);
  points->setAttribute(kCountAttribute, XmlText(count));
  wxStringTokenizer items(SingleBlanks(coordinates), L" ", wxTOKEN_STRTOK);
  while (items.HasMoreTokens()) {
    const wxString x = items.GetNextToken();
    const wxString y = items.GetNextToken();
    DOMElement* point = AppendElement(points, kPointTag);
    point->setAttribute(kXAttribute, XmlText(x));
    point->setAttribute(kYAttribute, XmlText(y));
  }
  return true;
}
