#include "readers/node_records.h"

#include "document/element_names.h"
#include "document/element_shapes.h"
#include "document/net_document.h"
#include "document/xml_text.h"
#include "readers/line_pattern.h"
#include "readers/line_text.h"
#include "readers/read_failure.h"
#include "readers/sentinel_lines.h"

using namespace xercesc;

const LinePattern placeDescriptionPattern(
    ".+ \"(.*)\" [0-9]+ ([0-9]+) [0-9]+ \\[.+\\] ([01])");
const LinePattern transitionDescriptionPattern(
    ".+ \"(.*)\" [0-9]+ [0-9]+ \\[.+\\] ([012345]) [0-9]+");

namespace {

// The groups of a description line: the name, for a place its marking, and
// the logic text, a place's flag or a transition's kind.
constexpr size_t kPlaceGroups = 3;
constexpr size_t kTransitionGroups = 2;

// Moves onto the description line. Null when it must not be used at all:
// the file ended before it.
const wxString* StepOntoDescription(wxTextFile& inputText) {
  const wxString& line = inputText.GetNextLine();
  if (!IsSentinelLine(inputText, inputText.GetCurrentLine())) return &line;
  FailUnclosed();
  return nullptr;
}

bool ReadDescription(NodeKind kind, const wxString& line, TextSpan* groups) {
  const bool place = kind == NodeKind::kPlace;
  if (!MatchGroups(place ? placeDescriptionPattern : transitionDescriptionPattern,
                   line, groups, place ? kPlaceGroups : kTransitionGroups))
    return FailUnmatched("description");
  if (HoldsNonXmlCharacter(groups[0])) return FailOnControlCharacter(groups[0], "name");
  return true;
}

// A place is a logic node when its flag is 1, a transition when its kind
// is 1, 3 or 4.
bool IsLogicNode(NodeKind kind, const TextSpan& logic) {
  if (kind == NodeKind::kPlace) return logic == L"1";
  return logic == L"1" || logic == L"3" || logic == L"4";
}

NodeRecord BuildNode(NodeKind kind, int32_t id, int32_t number,
                     const TextSpan* groups) {
  const bool place = kind == NodeKind::kPlace;
  const TextSpan& logic = groups[place ? kPlaceGroups - 1 : kTransitionGroups - 1];
  NodeRecord record;
  DOMElement* node =
      CreateNodeElement(place ? placeClassElement : transitionClassElement);
  if (IsLogicNode(kind, logic)) node->setAttribute(kLogicAttribute, u"1");
  node->setAttribute(kIdAttribute, XmlText(id));
  record.nodeElement = node;
  record.nameGraphics = AppendAttribute(node, kNameField, groups[0].ToXml());
  if (place)
    record.markingGraphics = AppendAttribute(node, kMarkingField, groups[1].ToXml());
  record.idGraphics = AppendAttribute(node, kIdField, XmlText(number));
  AppendAttribute(node, kLogicField, logic.ToXml());
  record.nodeGraphics = AppendElement(node, kGraphicsTag);
  CountBuiltElement(place ? BuiltElement::kPlace : BuiltElement::kTransition);
  return record;
}

}  // namespace

NodeRecord* GetNode(NodeKind kind, wxTextFile& inputText, int32_t number) {
  const bool place = kind == NodeKind::kPlace;
  const int32_t id = place ? GetPlaceId(number) : GetTransitionId(number);
  const wxString* line = StepOntoDescription(inputText);
  if (line == nullptr) return nullptr;
  RecordTable& nodes = place ? placeNodes : transitionNodes;
  const auto found = nodes.find(id);
  if (found != nodes.end()) return &found->second;
  TextSpan groups[kPlaceGroups];
  if (!ReadDescription(kind, *line, groups)) return nullptr;
  return &nodes.emplace(id, BuildNode(kind, id, number, groups)).first->second;
}
