#include "readers/node_records.h"

#include <limits>
#include <memory>

#include "document/element_shapes.h"
#include "document/node_registry.h"
#include "document/skeleton.h"
#include "document/xml_engine.h"
#include "readers/line_pattern.h"

using namespace xercesc;

const LinePattern placeDescriptionPattern(
    ".+ \"(.*)\" [0-9]+ ([0-9]+) [0-9]+ \\[.+\\] ([01])");
const LinePattern transitionDescriptionPattern(
    ".+ \"(.*)\" [0-9]+ [0-9]+ \\[.+\\] ([012345]) [0-9]+");

namespace {

bool IsCSpace(wxChar c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// strtol's reading of a base-10 number, limited to the 32-bit range; false
// unless the text is not empty and is consumed whole.
bool ParseInt(const wxChar* text, size_t length, int32_t& value) {
  size_t i = 0;
  while (i < length && IsCSpace(text[i])) ++i;
  const bool negative = i < length && text[i] == '-';
  if (i < length && (text[i] == '-' || text[i] == '+')) ++i;
  const size_t firstDigit = i;
  long long magnitude = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (magnitude <= std::numeric_limits<int32_t>::max())
      magnitude = magnitude * 10 + (text[i] - '0');
  }
  if (i == firstDigit || i != length) return false;
  const long long signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<int32_t>::max())
    value = std::numeric_limits<int32_t>::max();
  else if (signedValue < std::numeric_limits<int32_t>::min())
    value = std::numeric_limits<int32_t>::min();
  else
    value = static_cast<int32_t>(signedValue);
  return true;
}

// Moves onto the description line. Null when it must not be used at all.
const wxString* StepOntoDescription(wxTextFile& inputText) {
  const wxString& line = inputText.GetNextLine();
  if (IsSentinelLine(inputText, inputText.GetCurrentLine())) return nullptr;
  return &line;
}

NodeRecord* FindRecord(const RecordTable& nodes, int32_t id) {
  const auto found = nodes.find(id);
  return found == nodes.end() ? nullptr : found->second;
}

NodeRecord* BuildPlace(int32_t id, int32_t number, const TextSpan* groups) {
  const TextSpan& name = groups[0];
  const TextSpan& marking = groups[1];
  const int32_t logic = TextToInt(groups[2].data, groups[2].size);
  auto record = std::make_unique<NodeRecord>();
  DOMElement* node = CreateNodeElement(placeClassElement);
  if (logic == 1) node->setAttribute(u"logic", u"1");
  node->setAttribute(u"id", XmlText(id));
  record->nodeElement = node;
  record->nameGraphics =
      AppendAttribute(node, u"Name", XmlText(name.data, name.size));
  record->markingGraphics =
      AppendAttribute(node, u"Marking", XmlText(marking.data, marking.size));
  record->idGraphics = AppendAttribute(node, u"ID", XmlText(number));
  AppendAttribute(node, u"Logic", XmlText(logic));
  record->nodeGraphics = AppendElement(node, u"graphics");
  NodeRecord*& entry = placeNodes[id];
  entry = record.release();
  return entry;
}

NodeRecord* BuildTransition(int32_t id, int32_t number,
                            const TextSpan* groups) {
  const TextSpan& name = groups[0];
  const TextSpan& kind = groups[1];
  auto record = std::make_unique<NodeRecord>();
  DOMElement* node = CreateNodeElement(transitionClassElement);
  if (kind == L"1" || kind == L"3" || kind == L"4")
    node->setAttribute(u"logic", u"1");
  node->setAttribute(u"id", XmlText(id));
  record->nodeElement = node;
  record->nameGraphics =
      AppendAttribute(node, u"Name", XmlText(name.data, name.size));
  record->idGraphics = AppendAttribute(node, u"ID", XmlText(number));
  AppendAttribute(node, u"Logic", XmlText(kind.data, kind.size));
  record->nodeGraphics = AppendElement(node, u"graphics");
  NodeRecord*& entry = transitionNodes[id];
  entry = record.release();
  return entry;
}

}  // namespace

NodeRecord* GetPlaceNode(wxTextFile& inputText, int32_t number) {
  const int32_t id = GetPlaceId(number);
  const wxString* line = StepOntoDescription(inputText);
  if (line == nullptr) return nullptr;
  if (NodeRecord* existing = FindRecord(placeNodes, id)) return existing;
  TextSpan groups[3];
  if (!MatchDescription(placeDescriptionPattern, *line, groups, 3))
    return nullptr;
  return BuildPlace(id, number, groups);
}

NodeRecord* GetTransitionNode(wxTextFile& inputText, int32_t number) {
  const int32_t id = GetTransitionId(number);
  const wxString* line = StepOntoDescription(inputText);
  if (line == nullptr) return nullptr;
  if (NodeRecord* existing = FindRecord(transitionNodes, id)) return existing;
  TextSpan groups[2];
  if (!MatchDescription(transitionDescriptionPattern, *line, groups, 2))
    return nullptr;
  return BuildTransition(id, number, groups);
}

int32_t TextToInt(const wxChar* text, size_t length) {
  int32_t value = -1;
  return ParseInt(text, length, value) ? value : -1;
}

int32_t TextToInt(const wxString& text) {
  return TextToInt(text.wc_str(), text.length());
}

wxString& IncrementNumberText(wxString& text) {
  int32_t value = 0;
  if (ParseInt(text.wc_str(), text.length(), value))
    text = DecimalText(static_cast<long long>(value) + 1);
  return text;
}

wxString NetNumberText(const TextSpan& number) {
  wxString text = number.ToString();
  return IncrementNumberText(text);
}

wxString DecimalText(long long value) {
  wchar_t digits[24];
  wchar_t* const end = digits + sizeof digits / sizeof digits[0];
  const wchar_t* const first = WriteDecimalBefore(end, value);
  return wxString(first, end - first);
}
