/*
 * Turns an arc's section of the text file into one edge element under edgeClassElement.
 * ReadArcSection takes the multiplicity from the description line, appends the edge with its empty
 * graphics elements, and then hands the groups of each matching drawing line to AppendDrawing,
 * whose mode decides what is added. End point ids come from registries that give out a new id at
 * the first mention of a node, so the order of lookups affects the numbering of the whole
 * document. A section that fails after its description leaves the edge and the drawings read so
 * far in place.
 */
#include "readers/arc_section.h"

#include <wx/tokenzr.h>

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

// Some text must stand before the multiplicity, and text after the last digit is accepted: "some
// text 12 7 [b c] 2 1" gives 12.
const LinePattern arcDescriptionPattern(
    ".+ ([0-9]+) [0-9]+ \\[.+\\] [0123] [01234]");
// The two numbers after the label offsets are matched but not kept. The last group takes no minus
// sign, so coordinates end before the first negative one.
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
  // The number of groups, 15, not a group itself; it sizes the array that MatchGroups fills.
  kGraphicsGroups
};

// Pointers into the document's tree. The two label members are the graphics elements inside the
// edge's attributes, where every drawing adds its label.
struct Edge {
  DOMElement* element;
  DOMElement* nameGraphics;
  DOMElement* multiplicityGraphics;
  DOMElement* graphics;
};

wxString EndpointOf(const TextSpan& kind, const TextSpan& number) {
  return EndpointId(kind.ToString(), TextToInt(number.data, number.size));
}

// Mode 0 sets the edge's end points and adds a drawing, mode 1 sets the end points alone, and
// modes 2 and 3 add a drawing with state 8 or 4.
void AppendDrawing(const Edge& edge, const TextSpan* groups) {
  const TextSpan& modeText = groups[kMode];
  const int32_t mode = TextToInt(modeText.data, modeText.size);
  // Looked up in every mode, source first, because the lookup itself may take the next free id.
  // Moving this into the branch below would renumber nodes first named on a line of mode 2 or 3.
  const wxString source = EndpointOf(groups[kSourceKind], groups[kSourceNumber]);
  const wxString target = EndpointOf(groups[kTargetKind], groups[kTargetNumber]);
  // The document counts nets from one: 0 in the line becomes "1".
  const XmlText net(NetNumberText(groups[kNetNumber]));

  if (mode == 0 || mode == 1) {
    // Setting an attribute replaces its value, so the last line of mode 0 or 1 decides.
    edge.element->setAttribute(u"source", XmlText(source));
    edge.element->setAttribute(u"target", XmlText(target));
    edge.element->setAttribute(u"net", net);
    if (mode == 1) return;
  }
  const XmlText id = groups[kGraphicNumber].ToXml();
  DOMElement* graphic = AppendElement(edge.graphics, u"graphic");
  graphic->setAttribute(u"id", id);
  graphic->setAttribute(u"net", net);
  graphic->setAttribute(u"source", groups[kSourceGraphic].ToXml());
  graphic->setAttribute(u"target", groups[kTargetGraphic].ToXml());
  if (mode == 3) graphic->setAttribute(u"state", u"4");
  if (mode == 2) graphic->setAttribute(u"state", u"8");
  CountBuiltElement(BuiltElement::kGraphic);
  // The count is written as it stands in the line, even when the coordinates hold another number
  // of pairs.
  AppendPoints(graphic, groups[kPointCount].ToString(),
               groups[kPointCoordinates].ToString());

  const XmlText xoff = groups[kLabelX].ToXml();
  const XmlText yoff = groups[kLabelY].ToXml();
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
  // Looks back in the original text, so the first blank of a run is kept and the others dropped. A
  // leading run leaves one blank, which the tokenizer skips.
  for (size_t i = 0; i < text.length(); ++i) {
    if (chars[i] != ' ' || i == 0 || chars[i - 1] != ' ') single += chars[i];
  }
  return single;
}

Edge AppendEdge(const TextSpan& multiplicity) {
  Edge edge;
  edge.element = AppendElement(edgeClassElement, u"edge");
  edge.nameGraphics = AppendAttribute(edge.element, u"Name", u"");
  edge.multiplicityGraphics =
      AppendAttribute(edge.element, u"Multiplicity", multiplicity.ToXml());
  // Appended after both attributes, which makes it the edge's last child.
  edge.graphics = AppendElement(edge.element, u"graphics");
  CountBuiltElement(BuiltElement::kArc);
  return edge;
}

}  // namespace

bool ReadArcSection(wxTextFile& inputText) {
  NoteSectionOpened("arc", inputText.GetCurrentLine());
  if (netDocument == nullptr || edgeClassElement == nullptr) return FailWithoutDocument();
  const wxString& descriptionLine = inputText.GetNextLine();
  // Tested before the pattern, so that a file ending here is reported as unclosed and not as a
  // line that does not match.
  if (IsSentinelLine(inputText, inputText.GetCurrentLine())) return FailUnclosed();
  TextSpan multiplicity;
  if (!MatchGroups(arcDescriptionPattern, descriptionLine, &multiplicity, 1))
    return FailUnmatched("description");
  const Edge edge = AppendEdge(multiplicity);

  // This line is passed over unread; even a "}" here does not end the section.
  inputText.GetNextLine();
  TextSpan groups[kGraphicsGroups];
  return ReadDrawingLines(inputText, [&](const wxString& line) {
    if (!HoldsGraphicsStart(line, L"0123") ||
        !MatchGroups(arcGraphicsPattern, line, groups, kGraphicsGroups))
      return false;
    AppendDrawing(edge, groups);
    return true;
  });
}

// The whole kind is compared, so "p" or "PT" gives "#####" and takes no id.
wxString EndpointId(const wxString& kind, int32_t number) {
  if (kind == L"P") return DecimalText(GetPlaceId(number));
  if (kind == L"T") return DecimalText(GetTransitionId(number));
  if (kind == L"V") return DecimalText(GetCoarseId(number));
  return L"#####";
}

bool AppendPoints(DOMElement* graphic, const wxString& count,
                  const wxString& coordinates) {
  DOMElement* points = AppendElement(graphic, u"points");
  points->setAttribute(u"count", XmlText(count));
  wxStringTokenizer items(SingleBlanks(coordinates), L" ", wxTOKEN_STRTOK);
  while (items.HasMoreTokens()) {
    const wxString x = items.GetNextToken();
    const wxString y = items.GetNextToken();
    DOMElement* point = AppendElement(points, u"point");
    point->setAttribute(u"x", XmlText(x));
    point->setAttribute(u"y", XmlText(y));
  }
  return true;
}
