/*
 * Gathers the drawings of a document, net by net, from the elements that a DOM filter is shown.
 * acceptNode hands each element to Walk, which remembers the class elements it is under and passes
 * their node and edge children to Gathering; that files each graphic under its net. Drawings()
 * then finds the arc ends, sorts the nets and empties the store. Parents must be shown before
 * their children, and Drawings() called after the whole walk. The results hold views into the
 * document, which must outlive them.
 */
#include "picture/net_drawings.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "document/element_names.h"
#include "picture/arc_ends.h"
#include "picture/element_reading.h"

using namespace xercesc;

namespace {

// The place of a name in these arrays is the place of its value after ReadAttributes, so the
// indexes used below must change along with them.
constexpr std::u16string_view kNodeAttributes[] = {kIdAttribute, kLogicAttribute};
constexpr std::u16string_view kLabelAttributes[] = {kGrparentAttribute, kNetAttribute,
                                                    kXoffAttribute, kYoffAttribute};
constexpr std::u16string_view kNodeGraphicAttributes[] = {kIdAttribute, kNetAttribute,
                                                          kXAttribute, kYAttribute};
constexpr std::u16string_view kArcGraphicAttributes[] = {kIdAttribute, kNetAttribute,
                                                         kSourceAttribute, kTargetAttribute};
constexpr std::u16string_view kPointAttributes[] = {kXAttribute, kYAttribute};

Offset OffsetOf(std::u16string_view xoff, std::u16string_view yoff) {
  Offset offset;
  // Each axis falls back to 0 on its own: an xoff of "5" with an unreadable yoff gives (5, 0).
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
    const DOMElement* graphics = FirstChild(attribute, kGraphicsTag);
    if (graphics == nullptr) return;
    for (const DOMElement* graphic = FirstChild(graphics, kGraphicTag); graphic != nullptr;
         graphic = NextSibling(graphic, kGraphicTag)) {
      std::u16string_view values[4];
      ReadAttributes(graphic, kLabelAttributes, values);
      // labels_.size() is taken before the label is added and so numbers the labels as they are
      // read. std::sort does not keep the order of equals, so this number has to be part of the
      // sort key for the first label to win.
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
    // lower_bound stops at the first label not below the key, which may belong to another graphic.
    // With labels for graphics 5 and 7 on a net, a search for 6 there stops at 7, fails this test
    // and gives offset 0.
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
    // A text that is not shown gets no labels, which saves reading and sorting them and leaves its
    // offset at 0.
    if (shown(text)) labels.Read(attribute);
  }
};

bool NameShown(std::u16string_view name) { return !name.empty(); }

// The store behind the walk. netIndex_ gives a net's place in both nets_ and keys_, which grow
// together, and Node and Edge add a drawing and its key in the same step, as FindArcEnds matches
// them by index.
class Gathering {
 public:
  void Node(NodeShape shape, const DOMElement* node);
  void Edge(const DOMElement* edge);
  std::vector<NetDrawings> Finish();

 private:
  // Most drawings follow one of the same net.
  size_t Net(std::u16string_view net) {
    // lastNet_ starts as SIZE_MAX, which the bound test rejects before nets_ is indexed.
    if (lastNet_ < nets_.size() && nets_[lastNet_].net == net) return lastNet_;
    // For a known net emplace keeps the old index; only a new one takes nets_.size() and adds an
    // entry to both vectors.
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
  if (shape == NodeShape::kPlace) return kMarkingField;
  if (shape == NodeShape::kTransition) return kLogicField;
  return u"";
}

const XMLCh* NameAttribute(NodeShape shape) {
  return shape == NodeShape::kComment ? kCommentField : kNameField;
}

// Reads all children before any graphic, since the name, mark and number may stand after the
// graphics element and every drawing takes a copy of them. A node without graphics adds nothing;
// one with graphics on two nets adds a drawing to each.
void Gathering::Node(NodeShape shape, const DOMElement* node) {
  LabelledText name;
  std::u16string mark;
  std::u16string number;
  const DOMElement* graphics = nullptr;
  for (const DOMElement* child = FirstElement(node); child != nullptr;
       child = NextElement(child)) {
    const std::u16string_view tag = ViewOf(child->getTagName());
    if (tag == kGraphicsTag) graphics = child;
    if (tag != kAttributeTag) continue;
    const std::u16string_view attribute = AttributeOf(child, kNameAttribute);
    if (attribute == NameAttribute(shape)) name.Read(child, NameShown);
    if (attribute == MarkAttribute(shape)) mark = TextOf(child);
    if (attribute == kIdField) number = TextOf(child);
  }
  if (graphics == nullptr) return;
  std::u16string_view nodeAttributes[2];
  ReadAttributes(node, kNodeAttributes, nodeAttributes);
  const bool logic = nodeAttributes[1] == u"1";
  for (const DOMElement* graphic = FirstChild(graphics, kGraphicTag); graphic != nullptr;
       graphic = NextSibling(graphic, kGraphicTag)) {
    std::u16string_view values[4];
    ReadAttributes(graphic, kNodeGraphicAttributes, values);
    NodeDrawing drawing;
    drawing.shape = shape;
    drawing.logic = logic;
    drawing.id = values[0];
    drawing.node = nodeAttributes[0];
    drawing.number = number;
    const std::u16string_view net = values[1];
    // A bad x stops the reading before y, so position means something only where placed is true.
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
  const DOMElement* points = FirstChild(graphic, kPointsTag);
  // pointsPlaced stays true here, so an arc without points is placed by its ends alone.
  if (points == nullptr) return;
  for (const DOMElement* point = FirstChild(points, kPointTag); point != nullptr;
       point = NextSibling(point, kPointTag)) {
    std::u16string_view values[2];
    ReadAttributes(point, kPointAttributes, values);
    Position position;
    // One unreadable coordinate makes the whole arc unplaced; the point is added all the same, so
    // points keeps the document's count and order.
    if (!ReadCoordinate(values[0], position.x) || !ReadCoordinate(values[1], position.y))
      arc.pointsPlaced = false;
    arc.points.push_back(position);
  }
}

// Goes the way of Node, but the graphic's id serves only to find the labels and is not kept in the
// drawing. Source and target stay kNoNode until Finish, because the nodes they name may be read
// later.
void Gathering::Edge(const DOMElement* edge) {
  LabelledText name;
  LabelledText multiplicity;
  const DOMElement* graphics = nullptr;
  for (const DOMElement* child = FirstElement(edge); child != nullptr;
       child = NextElement(child)) {
    const std::u16string_view tag = ViewOf(child->getTagName());
    if (tag == kGraphicsTag) graphics = child;
    if (tag != kAttributeTag) continue;
    const std::u16string_view attribute = AttributeOf(child, kNameAttribute);
    if (attribute == kNameField) name.Read(child, NameShown);
    if (attribute == kMultiplicityField) multiplicity.Read(child, MultiplicityShown);
  }
  if (graphics == nullptr) return;
  for (const DOMElement* graphic = FirstChild(graphics, kGraphicTag); graphic != nullptr;
       graphic = NextSibling(graphic, kGraphicTag)) {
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

// Net numbers by their value, then any other net by its text.
bool ComesBefore(const NetDrawings& a, const NetDrawings& b) {
  const bool aNumber = IsNumber(a.net);
  const bool bNumber = IsNumber(b.net);
  if (aNumber != bNumber) return aNumber;
  // Among numbers without leading zeros the longer is the larger, so no conversion is needed and
  // no length overflows: "9" precedes "10" by size, and "10" precedes "12" by text.
  if (aNumber && a.net.size() != b.net.size()) return a.net.size() < b.net.size();
  return a.net < b.net;
}

// The arc ends must be found before the sort, as nets_ and keys_ share their indexes only until
// then. The ends index nodes within their own net, so moving whole nets does not disturb them. The
// reset at the end also clears netIndex_, whose indexes would otherwise point at nets that were
// handed out.
std::vector<NetDrawings> Gathering::Finish() {
  for (size_t i = 0; i < nets_.size(); ++i) FindArcEnds(nets_[i], keys_[i]);
  std::sort(nets_.begin(), nets_.end(), ComesBefore);
  std::vector<NetDrawings> nets = std::move(nets_);
  *this = Gathering();
  return nets;
}

// Writes shape only for a known class; for any other name it keeps its old value, and the caller
// must go by the result.
bool ShapeOfClass(std::u16string_view name, NodeShape& shape) {
  static const std::pair<std::u16string_view, NodeShape> kClasses[] = {
      {kPlaceClass, NodeShape::kPlace},
      {kTransitionClass, NodeShape::kTransition},
      {kCoarsePlaceClass, NodeShape::kCoarsePlace},
      {kCoarseTransitionClass, NodeShape::kCoarseTransition},
      {kCommentClass, NodeShape::kComment},
  };
  for (const auto& [className, classShape] : kClasses) {
    if (className != name) continue;
    shape = classShape;
    return true;
  }
  return false;
}

// The walk tells the tags of nodes and of edges apart by their first letter.
static_assert(kNodeClassTag[0] == kNodeTag[0] && kNodeClassesTag[0] == kNodeTag[0]);
static_assert(kEdgeClassTag[0] == kEdgeTag[0] && kEdgeClassesTag[0] == kEdgeTag[0]);
static_assert(kNodeTag[0] != kEdgeTag[0]);

}  // namespace

// Where the walk is: the parts of the root element and the class elements
// under them whose node and edge children it gathers.
class DrawingsReader::Walk {
 public:
  // One comparison of the first letter turns away elements that cannot matter before any whole tag
  // is compared.
  void Show(const DOMElement* element) {
    const XMLCh* tag = element->getTagName();
    if (*tag == kNodeTag[0]) ShowNodeElement(tag, element);
    if (*tag == kEdgeTag[0]) ShowEdgeElement(tag, element);
  }

  std::vector<NetDrawings> Drawings() { return gathering_.Finish(); }

 private:
  void ShowNodeElement(const XMLCh* tag, const DOMElement* element) {
    const DOMNode* parent = element->getParentNode();
    if (IsNamed(tag, kNodeTag)) {
      // The parent must be the very class element last accepted, so a node anywhere else is passed
      // over.
      if (parent == nodeClass_) gathering_.Node(shape_, element);
    } else if (IsNamed(tag, kNodeClassTag)) {
      // A class of unknown name sets nodeClass_ to null, so the nodes in it are not gathered under
      // the shape of the class before it.
      const bool known = parent == nodeClasses_ &&
                         ShapeOfClass(AttributeOf(element, kNameAttribute), shape_);
      nodeClass_ = known ? element : nullptr;
    } else if (IsNamed(tag, kNodeClassesTag) && IsPart(element)) {
      nodeClasses_ = element;
    }
  }

  void ShowEdgeElement(const XMLCh* tag, const DOMElement* element) {
    const DOMNode* parent = element->getParentNode();
    if (IsNamed(tag, kEdgeTag)) {
      if (parent == edgeClass_) gathering_.Edge(element);
    } else if (IsNamed(tag, kEdgeClassTag)) {
      // Unlike a node class, an edge class is taken whatever its name, as all edges are drawn
      // alike.
      edgeClass_ = parent == edgeClasses_ ? element : nullptr;
    } else if (IsNamed(tag, kEdgeClassesTag) && IsPart(element)) {
      edgeClasses_ = element;
    }
  }

  // A child of the root element; the first of them shown again begins a
  // new walk.
  bool IsPart(const DOMElement* element) {
    const DOMNode* root = element->getParentNode();
    const DOMNode* above = root == nullptr ? nullptr : root->getParentNode();
    // The grandparent has to be the document itself, so an element of the same tag nested deeper
    // is not taken for a part.
    if (above == nullptr || above->getNodeType() != DOMNode::DOCUMENT_NODE) return false;
    // Drops all that was gathered and remembered, so a document walked twice does not yield each
    // drawing twice. firstPart_ becomes null as well and is set again by the next line. The
    // callers store the element only after IsPart returns, so that the reset does not wipe it out.
    if (element == firstPart_) *this = Walk();
    if (firstPart_ == nullptr) firstPart_ = element;
    return true;
  }

  Gathering gathering_;
  const DOMElement* firstPart_ = nullptr;
  const DOMElement* nodeClasses_ = nullptr;
  const DOMElement* nodeClass_ = nullptr;
  // Belongs to nodeClass_ and is read only for that element's children.
  NodeShape shape_ = NodeShape::kPlace;
  const DOMElement* edgeClasses_ = nullptr;
  const DOMElement* edgeClass_ = nullptr;
};

DrawingsReader::DrawingsReader() : walk_(std::make_unique<Walk>()) {}

// Defaulted here, where Walk is a complete type, as deleting it through a unique_ptr requires.
DrawingsReader::~DrawingsReader() = default;

DOMNodeFilter::FilterAction DrawingsReader::acceptNode(const DOMNode* node) const {
  // The method is const but the walk moves on, as constness does not reach through walk_ to what
  // it points at. The cast relies on getWhatToShow asking for elements alone.
  walk_->Show(static_cast<const DOMElement*>(node));
  return FILTER_ACCEPT;
}

DOMNodeFilter::ShowType DrawingsReader::getWhatToShow() const { return SHOW_ELEMENT; }

// Empties the store, so a second call with no walk in between returns no nets.
std::vector<NetDrawings> DrawingsReader::Drawings() { return walk_->Drawings(); }
