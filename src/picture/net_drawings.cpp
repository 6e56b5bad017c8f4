#include "picture/net_drawings.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

using namespace xercesc;

namespace {

// More digits than this give coordinates no picture can show.
constexpr size_t kMostDigits = 15;

std::u16string_view View(const XMLCh* text) { return text == nullptr ? u"" : text; }

bool HasTag(const DOMElement* element, std::u16string_view tag) {
  return View(element->getTagName()) == tag;
}

bool IsNamed(const XMLCh* text, std::u16string_view name) {
  for (const char16_t letter : name)
    if (*text++ != letter) return false;
  return *text == 0;
}

// An attribute's value is the text node it holds; asked for its value, the
// engine first tests the type of that node.
std::u16string_view ValueOf(const DOMNode* attribute) {
  const DOMNode* text = attribute->getFirstChild();
  if (text == nullptr) return u"";
  if (text->getNextSibling() != nullptr) return View(attribute->getNodeValue());
  return View(text->getNodeValue());
}

// The values of the attributes named, in one pass over the element's
// attributes; empty for those it does not have.
template <size_t kCount>
void ReadAttributes(const DOMElement* element, const std::u16string_view (&names)[kCount],
                    std::u16string_view (&values)[kCount]) {
  const DOMNamedNodeMap* attributes = element->getAttributes();
  const XMLSize_t count = attributes->getLength();
  for (XMLSize_t i = 0; i < count; ++i) {
    const DOMNode* attribute = attributes->item(i);
    const XMLCh* name = attribute->getNodeName();
    for (size_t j = 0; j < kCount; ++j) {
      if (!IsNamed(name, names[j])) continue;
      values[j] = ValueOf(attribute);
      break;
    }
  }
}

std::u16string_view AttributeOf(const DOMElement* element, std::u16string_view name) {
  const std::u16string_view names[] = {name};
  std::u16string_view values[1];
  ReadAttributes(element, names, values);
  return values[0];
}

// The element after node among its siblings, or node itself when it is
// one; the engine's own element walk costs a type test for each step.
const DOMElement* ElementFrom(const DOMNode* node) {
  while (node != nullptr && node->getNodeType() != DOMNode::ELEMENT_NODE)
    node = node->getNextSibling();
  return static_cast<const DOMElement*>(node);
}

const DOMElement* FirstElement(const DOMElement* parent) {
  return ElementFrom(parent->getFirstChild());
}

const DOMElement* NextElement(const DOMElement* element) {
  return ElementFrom(element->getNextSibling());
}

// The element children of parent with the tag, one after another.
const DOMElement* FirstChild(const DOMElement* parent, std::u16string_view tag) {
  const DOMElement* child = FirstElement(parent);
  while (child != nullptr && !HasTag(child, tag)) child = NextElement(child);
  return child;
}

const DOMElement* NextSibling(const DOMElement* element, std::u16string_view tag) {
  const DOMElement* sibling = NextElement(element);
  while (sibling != nullptr && !HasTag(sibling, tag)) sibling = NextElement(sibling);
  return sibling;
}

// The text of an element: its CDATA sections and text, one after another.
std::u16string TextOf(const DOMElement* element) {
  std::u16string text;
  for (const DOMNode* child = element->getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    const DOMNode::NodeType type = child->getNodeType();
    if (type == DOMNode::CDATA_SECTION_NODE || type == DOMNode::TEXT_NODE)
      text += View(child->getNodeValue());
  }
  return text;
}

constexpr std::u16string_view kNodeAttributes[] = {u"id", u"logic"};
constexpr std::u16string_view kLabelAttributes[] = {u"grparent", u"net", u"xoff", u"yoff"};
constexpr std::u16string_view kNodeGraphicAttributes[] = {u"id", u"net", u"x", u"y"};
constexpr std::u16string_view kArcGraphicAttributes[] = {u"id", u"net", u"source", u"target"};
constexpr std::u16string_view kPointAttributes[] = {u"x", u"y"};

Offset OffsetOf(std::u16string_view xoff, std::u16string_view yoff) {
  Offset offset;
  if (!ReadCoordinate(xoff, offset.dx)) offset.dx = 0;
  if (!ReadCoordinate(yoff, offset.dy)) offset.dy = 0;
  return offset;
}

// The label graphics of an attribute, found by the graphic they belong to:
// the first in the document whose grparent and net are that graphic's id
// and net.
class LabelGraphics {
 public:
  void Read(const DOMElement* attribute) {
    const DOMElement* graphics = FirstChild(attribute, u"graphics");
    if (graphics == nullptr) return;
    for (const DOMElement* graphic = FirstChild(graphics, u"graphic"); graphic != nullptr;
         graphic = NextSibling(graphic, u"graphic")) {
      std::u16string_view values[4];
      ReadAttributes(graphic, kLabelAttributes, values);
      labels_.push_back({values[0], values[1], labels_.size(), OffsetOf(values[2], values[3])});
    }
    std::sort(labels_.begin(), labels_.end(), [](const Label& a, const Label& b) {
      return std::tie(a.grparent, a.net, a.order) < std::tie(b.grparent, b.net, b.order);
    });
  }

  Offset OffsetFor(std::u16string_view id, std::u16string_view net) const {
    const auto found = std::lower_bound(
        labels_.begin(), labels_.end(), std::make_pair(id, net),
        [](const Label& label, const std::pair<std::u16string_view, std::u16string_view>& key) {
          return std::tie(label.grparent, label.net) < std::tie(key.first, key.second);
        });
    if (found == labels_.end() || found->grparent != id || found->net != net) return Offset();
    return found->offset;
  }

 private:
  struct Label {
    std::u16string_view grparent;
    std::u16string_view net;
    size_t order;
    Offset offset;
  };
  std::vector<Label> labels_;
};

// An attribute element of a node or edge: its text and, when the text is
// shown, its label graphics.
struct LabelledText {
  std::u16string text;
  LabelGraphics labels;

  void Read(const DOMElement* attribute, bool shown(std::u16string_view text)) {
    text = TextOf(attribute);
    if (shown(text)) labels.Read(attribute);
  }
};

bool NameShown(std::u16string_view name) { return !name.empty(); }

bool IsNumber(std::u16string_view text) {
  return !text.empty() && text.find_first_not_of(u"0123456789") == std::u16string_view::npos;
}

constexpr size_t kMostIdDigits = 18;

// An id as the number it writes when it is written plainly: digits, no
// leading zero, no more than fit. Two plain ids are the same text just when
// their numbers are the same, so that an arc's ends are found without
// reading the ids out of the document again.
struct IdKey {
  uint64_t number = 0;
  bool plain = false;
};

IdKey KeyOf(std::u16string_view id) {
  IdKey key;
  if (!IsNumber(id) || id.size() > kMostIdDigits || (id.size() > 1 && id[0] == u'0')) return key;
  for (const char16_t digit : id) key.number = key.number * 10 + (digit - u'0');
  key.plain = true;
  return key;
}

// The keys of a net's node ids and arc ends, in the order of its drawings.
struct NetKeys {
  std::vector<IdKey> nodes;
  std::vector<std::pair<IdKey, IdKey>> arcEnds;
};

class Gathering {
 public:
  void Node(NodeShape shape, const DOMElement* node);
  void Edge(const DOMElement* edge);
  std::vector<NetDrawings> Finish();

 private:
  // Most drawings follow one of the same net.
  size_t Net(std::u16string_view net) {
    if (lastNet_ < nets_.size() && nets_[lastNet_].net == net) return lastNet_;
    const auto found = netIndex_.emplace(net, nets_.size());
    if (found.second) {
      nets_.push_back({net, {}, {}});
      keys_.emplace_back();
    }
    lastNet_ = found.first->second;
    return lastNet_;
  }

  std::unordered_map<std::u16string_view, size_t> netIndex_;
  std::vector<NetDrawings> nets_;
  std::vector<NetKeys> keys_;
  size_t lastNet_ = SIZE_MAX;
};

// The attribute whose text a node of the shape shows inside it, and the
// one that is its name.
const XMLCh* MarkAttribute(NodeShape shape) {
  if (shape == NodeShape::kPlace) return u"Marking";
  if (shape == NodeShape::kTransition) return u"Logic";
  return u"";
}

const XMLCh* NameAttribute(NodeShape shape) {
  return shape == NodeShape::kComment ? u"Comment" : u"Name";
}

void Gathering::Node(NodeShape shape, const DOMElement* node) {
  LabelledText name;
  std::u16string mark;
  std::u16string number;
  const DOMElement* graphics = nullptr;
  for (const DOMElement* child = FirstElement(node); child != nullptr;
       child = NextElement(child)) {
    const std::u16string_view tag = View(child->getTagName());
    if (tag == u"graphics") graphics = child;
    if (tag != u"attribute") continue;
    const std::u16string_view attribute = AttributeOf(child, u"name");
    if (attribute == NameAttribute(shape)) name.Read(child, NameShown);
    if (attribute == MarkAttribute(shape)) mark = TextOf(child);
    if (attribute == u"ID") number = TextOf(child);
  }
  if (graphics == nullptr) return;
  std::u16string_view nodeAttributes[2];
  ReadAttributes(node, kNodeAttributes, nodeAttributes);
  const bool logic = nodeAttributes[1] == u"1";
  for (const DOMElement* graphic = FirstChild(graphics, u"graphic"); graphic != nullptr;
       graphic = NextSibling(graphic, u"graphic")) {
    std::u16string_view values[4];
    ReadAttributes(graphic, kNodeGraphicAttributes, values);
    NodeDrawing drawing;
    drawing.shape = shape;
    drawing.logic = logic;
    drawing.id = values[0];
    drawing.node = nodeAttributes[0];
    drawing.number = number;
    const std::u16string_view net = values[1];
    drawing.placed = ReadCoordinate(values[2], drawing.position.x) &&
                     ReadCoordinate(values[3], drawing.position.y);
    drawing.name = name.text;
    drawing.nameOffset = name.labels.OffsetFor(drawing.id, net);
    drawing.mark = mark;
    const size_t index = Net(net);
    keys_[index].nodes.push_back(KeyOf(drawing.id));
    nets_[index].nodes.push_back(std::move(drawing));
  }
}

void ReadPoints(const DOMElement* graphic, ArcDrawing& arc) {
  const DOMElement* points = FirstChild(graphic, u"points");
  if (points == nullptr) return;
  for (const DOMElement* point = FirstChild(points, u"point"); point != nullptr;
       point = NextSibling(point, u"point")) {
    std::u16string_view values[2];
    ReadAttributes(point, kPointAttributes, values);
    Position position;
    if (!ReadCoordinate(values[0], position.x) || !ReadCoordinate(values[1], position.y))
      arc.pointsPlaced = false;
    arc.points.push_back(position);
  }
}

void Gathering::Edge(const DOMElement* edge) {
  LabelledText name;
  LabelledText multiplicity;
  const DOMElement* graphics = nullptr;
  for (const DOMElement* child = FirstElement(edge); child != nullptr;
       child = NextElement(child)) {
    const std::u16string_view tag = View(child->getTagName());
    if (tag == u"graphics") graphics = child;
    if (tag != u"attribute") continue;
    const std::u16string_view attribute = AttributeOf(child, u"name");
    if (attribute == u"Name") name.Read(child, NameShown);
    if (attribute == u"Multiplicity") multiplicity.Read(child, MultiplicityShown);
  }
  if (graphics == nullptr) return;
  for (const DOMElement* graphic = FirstChild(graphics, u"graphic"); graphic != nullptr;
       graphic = NextSibling(graphic, u"graphic")) {
    std::u16string_view values[4];
    ReadAttributes(graphic, kArcGraphicAttributes, values);
    ArcDrawing arc;
    const std::u16string_view id = values[0];
    const std::u16string_view net = values[1];
    arc.sourceId = values[2];
    arc.targetId = values[3];
    ReadPoints(graphic, arc);
    arc.name = name.text;
    arc.nameOffset = name.labels.OffsetFor(id, net);
    arc.multiplicity = multiplicity.text;
    arc.multiplicityOffset = multiplicity.labels.OffsetFor(id, net);
    const size_t index = Net(net);
    keys_[index].arcEnds.push_back({KeyOf(arc.sourceId), KeyOf(arc.targetId)});
    nets_[index].arcs.push_back(std::move(arc));
  }
}

// A net's nodes by id, kNoNode for an id that more than one holds: those
// of plain ids by number, the others by text.
class NodesById {
 public:
  NodesById(const std::vector<NodeDrawing>& nodes, const std::vector<IdKey>& keys) {
    numbers_.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (keys[i].plain) {
        numbers_.push_back({keys[i].number, i});
        continue;
      }
      const auto added = texts_.emplace(nodes[i].id, i);
      if (!added.second) added.first->second = kNoNode;
    }
    std::sort(numbers_.begin(), numbers_.end());
    for (size_t i = 1; i < numbers_.size(); ++i) {
      if (numbers_[i].first != numbers_[i - 1].first) continue;
      numbers_[i - 1].second = kNoNode;
      numbers_[i].second = kNoNode;
    }
  }

  size_t Find(std::u16string_view id, IdKey key) const {
    if (!key.plain) {
      const auto found = texts_.find(id);
      return found == texts_.end() ? kNoNode : found->second;
    }
    const auto found = std::lower_bound(numbers_.begin(), numbers_.end(),
                                        std::make_pair(key.number, size_t{0}));
    return found == numbers_.end() || found->first != key.number ? kNoNode : found->second;
  }

 private:
  std::vector<std::pair<uint64_t, size_t>> numbers_;
  std::unordered_map<std::u16string_view, size_t> texts_;
};

void FindArcEnds(NetDrawings& net, const NetKeys& keys) {
  const NodesById nodes(net.nodes, keys.nodes);
  for (size_t i = 0; i < net.arcs.size(); ++i) {
    ArcDrawing& arc = net.arcs[i];
    arc.source = nodes.Find(arc.sourceId, keys.arcEnds[i].first);
    arc.target = nodes.Find(arc.targetId, keys.arcEnds[i].second);
  }
}

// Net numbers by their value, then any other net by its text.
bool ComesBefore(const NetDrawings& a, const NetDrawings& b) {
  const bool aNumber = IsNumber(a.net);
  const bool bNumber = IsNumber(b.net);
  if (aNumber != bNumber) return aNumber;
  if (aNumber && a.net.size() != b.net.size()) return a.net.size() < b.net.size();
  return a.net < b.net;
}

std::vector<NetDrawings> Gathering::Finish() {
  for (size_t i = 0; i < nets_.size(); ++i) FindArcEnds(nets_[i], keys_[i]);
  std::sort(nets_.begin(), nets_.end(), ComesBefore);
  std::vector<NetDrawings> nets = std::move(nets_);
  *this = Gathering();
  return nets;
}

bool ShapeOfClass(std::u16string_view name, NodeShape& shape) {
  static const std::pair<std::u16string_view, NodeShape> kClasses[] = {
      {u"Place", NodeShape::kPlace},
      {u"Transition", NodeShape::kTransition},
      {u"Coarse Place", NodeShape::kCoarsePlace},
      {u"Coarse Transition", NodeShape::kCoarseTransition},
      {u"Comment", NodeShape::kComment},
  };
  for (const auto& [className, classShape] : kClasses) {
    if (className != name) continue;
    shape = classShape;
    return true;
  }
  return false;
}

}  // namespace

bool MultiplicityShown(std::u16string_view multiplicity) {
  return !multiplicity.empty() && multiplicity != u"1";
}

bool IsPlaced(const NetDrawings& net, const ArcDrawing& arc) {
  return arc.pointsPlaced && arc.source != kNoNode && arc.target != kNoNode &&
         net.nodes[arc.source].placed && net.nodes[arc.target].placed;
}

bool ReadCoordinate(std::u16string_view text, double& value) {
  const bool negative = !text.empty() && text[0] == u'-';
  const std::u16string_view digits = text.substr(negative ? 1 : 0);
  if (!IsNumber(digits) || digits.size() > kMostDigits) return false;
  long long magnitude = 0;
  for (const char16_t digit : digits) magnitude = magnitude * 10 + (digit - u'0');
  value = static_cast<double>(negative ? -magnitude : magnitude);
  return true;
}

// Where the walk is: the parts of the root element and the class elements
// under them whose node and edge children it gathers.
class DrawingsReader::Walk {
 public:
  void Show(const DOMElement* element) {
    const XMLCh* tag = element->getTagName();
    if (*tag == u'n') ShowNodeElement(tag, element);
    if (*tag == u'e') ShowEdgeElement(tag, element);
  }

  std::vector<NetDrawings> Drawings() { return gathering_.Finish(); }

 private:
  void ShowNodeElement(const XMLCh* tag, const DOMElement* element) {
    const DOMNode* parent = element->getParentNode();
    if (IsNamed(tag, u"node")) {
      if (parent == nodeClass_) gathering_.Node(shape_, element);
    } else if (IsNamed(tag, u"nodeclass")) {
      const bool known = parent == nodeClasses_ &&
                         ShapeOfClass(AttributeOf(element, u"name"), shape_);
      nodeClass_ = known ? element : nullptr;
    } else if (IsNamed(tag, u"nodeclasses") && IsPart(element)) {
      nodeClasses_ = element;
    }
  }

  void ShowEdgeElement(const XMLCh* tag, const DOMElement* element) {
    const DOMNode* parent = element->getParentNode();
    if (IsNamed(tag, u"edge")) {
      if (parent == edgeClass_) gathering_.Edge(element);
    } else if (IsNamed(tag, u"edgeclass")) {
      edgeClass_ = parent == edgeClasses_ ? element : nullptr;
    } else if (IsNamed(tag, u"edgeclasses") && IsPart(element)) {
      edgeClasses_ = element;
    }
  }

  // A child of the root element; the first of them shown again begins a
  // new walk.
  bool IsPart(const DOMElement* element) {
    const DOMNode* root = element->getParentNode();
    const DOMNode* above = root == nullptr ? nullptr : root->getParentNode();
    if (above == nullptr || above->getNodeType() != DOMNode::DOCUMENT_NODE) return false;
    if (element == firstPart_) *this = Walk();
    if (firstPart_ == nullptr) firstPart_ = element;
    return true;
  }

  Gathering gathering_;
  const DOMElement* firstPart_ = nullptr;
  const DOMElement* nodeClasses_ = nullptr;
  const DOMElement* nodeClass_ = nullptr;
  NodeShape shape_ = NodeShape::kPlace;
  const DOMElement* edgeClasses_ = nullptr;
  const DOMElement* edgeClass_ = nullptr;
};

DrawingsReader::DrawingsReader() : walk_(std::make_unique<Walk>()) {}

DrawingsReader::~DrawingsReader() = default;

DOMNodeFilter::FilterAction DrawingsReader::acceptNode(const DOMNode* node) const {
  walk_->Show(static_cast<const DOMElement*>(node));
  return FILTER_ACCEPT;
}

DOMNodeFilter::ShowType DrawingsReader::getWhatToShow() const { return SHOW_ELEMENT; }

std::vector<NetDrawings> DrawingsReader::Drawings() { return walk_->Drawings(); }

uint64_t UnplacedDrawings(const std::vector<NetDrawings>& nets) {
  uint64_t unplaced = 0;
  for (const NetDrawings& net : nets) {
    for (const NodeDrawing& node : net.nodes) unplaced += node.placed ? 0 : 1;
    for (const ArcDrawing& arc : net.arcs) unplaced += IsPlaced(net, arc) ? 0 : 1;
  }
  return unplaced;
}
