/*
 * Reads a coarse node section into one node element, placed under the coarse place or coarse
 * transition class. ReadCoarseSection gets the id from the registry, checks the description line
 * and appends the node, and then ReadDrawingLines passes it the body lines, for which
 * AppendDrawing adds a node graphic and a name label graphic. The net document must exist before
 * the section is read.
 */
#include "readers/coarse_section.h"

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

// From the line x "net" 3 T the groups are net, 3 and T. The name may be empty.
const LinePattern coarsePattern(".+ \"(.*)\" ([0-9]+) ([PT])");
// Mode 0 is the only one taken here, so it is fixed in the pattern and not captured.
const LinePattern coarseGraphicsPattern(
    "M 0 I ([0-9]+) N ([0-9]+) ([-0-9]+) ([-0-9]+) ([-0-9]+) ([-0-9]+)");

namespace {

struct CoarseNode {
  DOMElement* element;
  DOMElement* nameGraphics;
  DOMElement* graphics;
};

CoarseNode AppendCoarseNode(const TextSpan* description, int32_t id) {
  wxString coarse(description[1].data, description[1].size);
  IncrementNumberText(coarse);
  // The kind picks both the class element and the counter, which have to agree.
  const bool transition = description[2] == L"T";
  DOMElement* classElement =
      transition ? coarseTransitionClassElement : coarsePlaceClassElement;
  CoarseNode node;
  node.element = CreateNodeElement(classElement);
  node.element->setAttribute(kCoarseAttribute, XmlText(coarse));
  node.element->setAttribute(kIdAttribute, XmlText(id));
  node.nameGraphics =
      AppendAttribute(node.element, kNameField, description[0].ToXml());
  node.graphics = AppendElement(node.element, kGraphicsTag);
  CountBuiltElement(transition ? BuiltElement::kCoarseTransition : BuiltElement::kCoarsePlace);
  return node;
}

void AppendDrawing(const CoarseNode& node, const TextSpan* groups) {
  const XmlText net(NetNumberText(groups[1]));
  const XmlText id = groups[0].ToXml();
  // Set again by each drawing, so the node keeps the net of its last one.
  node.element->setAttribute(kNetAttribute, net);
  AppendNodeGraphic(node.graphics, id, net, groups[2].ToXml(),
                    groups[3].ToXml(), u"16");
  AppendLabelGraphic(node.nameGraphics, id, net, groups[4].ToXml(),
                     groups[5].ToXml());
}

}  // namespace

bool ReadCoarseSection(wxTextFile& inputText, const wxString& argument) {
  NoteSectionOpened("coarse", inputText.GetCurrentLine());
  if (netDocument == nullptr) return FailWithoutDocument();
  // The number of the node stands on the opening line, not in the description, whose own number
  // becomes the coarse attribute.
  const int32_t id = GetCoarseId(TextToInt(argument));
  const wxString& descriptionLine = inputText.GetNextLine();
  if (IsSentinelLine(inputText, inputText.GetCurrentLine())) return FailUnclosed();
  TextSpan description[3];
  if (!MatchGroups(coarsePattern, descriptionLine, description, 3))
    return FailUnmatched("description");
  // The name goes into the XML document, so it is checked before the node is made; a refused name
  // leaves no element behind.
  if (HoldsNonXmlCharacter(description[0]))
    return FailOnControlCharacter(description[0], "name");
  const CoarseNode node = AppendCoarseNode(description, id);

  TextSpan groups[6];
  return ReadDrawingLines(inputText, [&](const wxString& line) {
    if (!HoldsGraphicsStart(line, L"0") ||
        !MatchGroups(coarseGraphicsPattern, line, groups, 6))
      return false;
    AppendDrawing(node, groups);
    return true;
  });
}
