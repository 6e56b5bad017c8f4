#include "readers/node_records.h"

#include <string>

#include "document/net_document.h"
#include "document/node_registry.h"
#include "readers/read_failure.h"
#include "support/document_fixture.h"

using namespace xercesc;

namespace {

// The value of the first `attribute` child of node with this name, or
// "<none>" when the node has no such attribute.
std::string AttributeValue(const DOMElement* node, const std::string& name) {
  const auto attributes = NamedAttributes(node, name);
  // An attribute that is present but empty gives "", so the case with an empty name can be told
  // from a node that lacks the attribute.
  return attributes.empty() ? "<none>" : Latin1(attributes.front()->getTextContent());
}

std::string LogicAttribute(const DOMElement* node) {
  // DOM's getAttribute gives an empty string for a missing attribute, so presence is tested first
  // to keep the two apart.
  return node->hasAttribute(u"logic") ? Latin1(node->getAttribute(u"logic"))
                                      : "<none>";
}

using NodeRecordsTest = DocumentFixture;

// The number 3, the id 2 and the marking 007 are chosen to differ, so a mixed-up value shows. The
// marking is copied as text and keeps its leading zeros; flag 1 gives both the logic attribute of
// the node and the text of its "Logic" child.
TEST_F(NodeRecordsTest, PlaceNodeHasItsAttributesAndGraphicsInOrder) {
  LoadLines({"P {3", "x \"A\" 0 007 0 [a] 1"});
  NodeRecord* record = GetPlaceNode(lines_, 3);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(lines_.GetCurrentLine(), 1u);
  EXPECT_EQ(Children(placeClassElement),
            "<node id=\"2\" logic=\"1\">"
            "<attribute name=\"Name\"><![CDATA[A]]><graphics/></attribute>"
            "<attribute name=\"Marking\"><![CDATA[007]]><graphics/></attribute>"
            "<attribute name=\"ID\"><![CDATA[3]]><graphics/></attribute>"
            "<attribute name=\"Logic\"><![CDATA[1]]><graphics/></attribute>"
            "<graphics/></node>");

  // The record has to point at the very elements in the tree, because section readers later append
  // drawings through these pointers. The siblings are walked in document order and compared by
  // address.
  const DOMElement* node = placeClassElement->getFirstElementChild();
  EXPECT_EQ(record->nodeElement, node);
  const DOMElement* name = node->getFirstElementChild();
  const DOMElement* marking = name->getNextElementSibling();
  const DOMElement* id = marking->getNextElementSibling();
  const DOMElement* logic = id->getNextElementSibling();
  EXPECT_EQ(record->nameGraphics, name->getFirstElementChild());
  EXPECT_EQ(record->markingGraphics, marking->getFirstElementChild());
  EXPECT_EQ(record->idGraphics, id->getFirstElementChild());
  EXPECT_EQ(record->nodeGraphics, logic->getNextElementSibling());
  // GetNode builds no "Comment" attribute. The section reader adds one after it has read the
  // comment lines and sets this pointer then.
  EXPECT_EQ(record->commentGraphics, nullptr);
}

// Kind 3 counts as a logic node, so the node gets logic="1" while its "Logic" child keeps the
// original 3. The 0 after the kind must be there for the pattern to match but is not captured.
TEST_F(NodeRecordsTest, TransitionNodeHasNoMarking) {
  LoadLines({"T {4", "x \"T1\" 0 0 [a] 3 0"});
  NodeRecord* record = GetTransitionNode(lines_, 4);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(lines_.GetCurrentLine(), 1u);
  EXPECT_EQ(Children(transitionClassElement),
            "<node id=\"2\" logic=\"1\">"
            "<attribute name=\"Name\"><![CDATA[T1]]><graphics/></attribute>"
            "<attribute name=\"ID\"><![CDATA[4]]><graphics/></attribute>"
            "<attribute name=\"Logic\"><![CDATA[3]]><graphics/></attribute>"
            "<graphics/></node>");

  const DOMElement* node = transitionClassElement->getFirstElementChild();
  const DOMElement* name = node->getFirstElementChild();
  const DOMElement* id = name->getNextElementSibling();
  const DOMElement* logic = id->getNextElementSibling();
  EXPECT_EQ(record->nodeElement, node);
  EXPECT_EQ(record->nameGraphics, name->getFirstElementChild());
  EXPECT_EQ(record->idGraphics, id->getFirstElementChild());
  EXPECT_EQ(record->nodeGraphics, logic->getNextElementSibling());
  // A transition's markingGraphics stays null, so code that adds marking labels has to check the
  // node kind first.
  EXPECT_EQ(record->markingGraphics, nullptr);
  EXPECT_EQ(record->commentGraphics, nullptr);
}

// The pattern wants text before the quoted name, three unsigned numbers of which the second is the
// marking, a non-empty bracket part and a flag of 0 or 1. A control character is looked for after
// a match, in the name, and has a reason of its own.
TEST_F(NodeRecordsTest, PlaceDescriptionLines) {
  static const char kUnmatched[] = "place description line does not match";
  static const struct {
    const char* line;
    const char* name;  // nullptr: the line fails, for the reason given
    const char* marking;
    const char* logicAttribute;
    const char* logicValue;
    const char* reason = "";
  } kCases[] = {
      {"x \"A\" 0 3 0 [a] 0", "A", "3", "<none>", "0"},
      {"x \"A\" 0 3 0 [a] 1", "A", "3", "1", "1"},
      {"x \"\" 0 0 0 [a] 0", "", "0", "<none>", "0"},
      {"x \"A\" 0 007 0 [a] 0", "A", "007", "<none>", "0"},
      {"several words \"two words\" 12 5 7 [b c] 1", "two words", "5", "1",
       "1"},
      {"x \"caf\xe9\tbar\" 0 1 0 [a] 0", "caf\xe9\tbar", "1", "<none>", "0"},
      {"x \"a]]>b\" 0 1 0 [a] 0", "a]]>b", "1", "<none>", "0"},
      {"x \"A\" 0 1 0 [a] 10", "A", "1", "1", "1"},  // searched, not anchored
      {"x \"A\" 0 1 0 [a] 2", nullptr, nullptr, nullptr, nullptr, kUnmatched},
      // Nothing before the name.
      {"\"A\" 0 1 0 [a] 0", nullptr, nullptr, nullptr, nullptr, kUnmatched},
      {"x \"A\" 0 -1 0 [a] 0", nullptr, nullptr, nullptr, nullptr, kUnmatched},
      {"x \"A\" 0 1 [a] 0", nullptr, nullptr, nullptr, nullptr, kUnmatched},
      {"x \"A\" 0 1 0 [] 0", nullptr, nullptr, nullptr, nullptr, kUnmatched},
      {"x A 0 1 0 [a] 0", nullptr, nullptr, nullptr, nullptr, kUnmatched},
      {"x \"A\x01\" 0 1 0 [a] 0", nullptr, nullptr, nullptr, nullptr,
       "control character U+0001 in a place name"},
      {"x \"A\x1f\" 0 1 0 [a] 0", nullptr, nullptr, nullptr, nullptr,
       "control character U+001F in a place name"},
      {"", nullptr, nullptr, nullptr, nullptr, kUnmatched},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    // Without a fresh start, number 1 would be found in the registry from the first successful
    // case on, and later lines would be passed over unread.
    StartFreshFile();
    LoadLines({"P {1", c.line});
    // GetNode does not note the section itself. The word "place" in the expected reasons comes
    // from this call, which the section reader normally makes.
    NoteSectionOpened("place", 0);
    NodeRecord* record = GetPlaceNode(lines_, 1);
    EXPECT_EQ(lines_.GetCurrentLine(), 1u);
    EXPECT_EQ(failureReason, c.reason);
    if (c.name == nullptr) {
      EXPECT_EQ(record, nullptr);
      // The line is checked before BuildNode runs, so a failure leaves no half-built node behind.
      EXPECT_EQ(placeClassElement->getFirstChild(), nullptr);
      continue;
    }
    // The checks below dereference the record. A null here leaves the whole test, the remaining
    // cases included.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Latin1(record->nodeElement->getAttribute(u"id")), "2");
    EXPECT_EQ(AttributeValue(record->nodeElement, "Name"), c.name);
    EXPECT_EQ(AttributeValue(record->nodeElement, "Marking"), c.marking);
    EXPECT_EQ(LogicAttribute(record->nodeElement), c.logicAttribute);
    EXPECT_EQ(AttributeValue(record->nodeElement, "Logic"), c.logicValue);
  }
}

// Runs through the six kinds: 1, 3 and 4 make a logic node, 0, 2 and 5 do not, and 6 is outside
// the pattern. Two numbers stand before the bracket part here, against three for a place, and one
// more must follow the kind.
TEST_F(NodeRecordsTest, TransitionDescriptionLines) {
  static const char kUnmatched[] = "transition description line does not match";
  static const struct {
    const char* line;
    const char* name;  // nullptr: the line fails, for the reason given
    const char* logicValue;
    const char* logicAttribute;
    const char* reason = "";
  } kCases[] = {
      {"x \"T\" 0 0 [a] 0 0", "T", "0", "<none>"},
      {"x \"T\" 0 0 [a] 1 0", "T", "1", "1"},
      {"x \"T\" 0 0 [a] 2 0", "T", "2", "<none>"},
      {"x \"T\" 0 0 [a] 3 0", "T", "3", "1"},
      {"x \"T\" 0 0 [a] 4 0", "T", "4", "1"},
      {"x \"T\" 0 0 [a] 5 0", "T", "5", "<none>"},
      {"x \"\" 12 34 [a b] 0 99", "", "0", "<none>"},
      {"x \"T\xff\" 0 0 [a] 0 0", "T\xff", "0", "<none>"},
      {"x \"T\" 0 0 [a] 6 0", nullptr, nullptr, nullptr, kUnmatched},
      {"x \"T\" 0 0 [a] 1", nullptr, nullptr, nullptr, kUnmatched},  // the last number is required
      {"x \"T\" 0 [a] 1 0", nullptr, nullptr, nullptr, kUnmatched},
      {"\"T\" 0 0 [a] 1 0", nullptr, nullptr, nullptr, kUnmatched},
      {"x \"T\x02\" 0 0 [a] 1 0", nullptr, nullptr, nullptr,
       "control character U+0002 in a transition name"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    StartFreshFile();
    LoadLines({"T {1", c.line});
    NoteSectionOpened("transition", 0);
    NodeRecord* record = GetTransitionNode(lines_, 1);
    EXPECT_EQ(lines_.GetCurrentLine(), 1u);
    EXPECT_EQ(failureReason, c.reason);
    if (c.name == nullptr) {
      EXPECT_EQ(record, nullptr);
      EXPECT_EQ(transitionClassElement->getFirstChild(), nullptr);
      continue;
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Latin1(record->nodeElement->getAttribute(u"id")), "2");
    EXPECT_EQ(AttributeValue(record->nodeElement, "Name"), c.name);
    // Transitions get no "Marking" child, so the helper's marker for a missing attribute is
    // expected even on success.
    EXPECT_EQ(AttributeValue(record->nodeElement, "Marking"), "<none>");
    EXPECT_EQ(AttributeValue(record->nodeElement, "Logic"), c.logicValue);
    EXPECT_EQ(LogicAttribute(record->nodeElement), c.logicAttribute);
  }
}

// Ids come from one sequence shared by places and transitions, in the order of the first request.
// Transition 5 draws 2 before any node exists, so place -1, though built first, gets 3. The number
// -1 is what a section argument that is not a number converts to.
TEST_F(NodeRecordsTest, IdValueIsTheSectionNumberNotTheElementId) {
  LoadLines({"x", "x \"A\" 0 0 0 [a] 0", "x \"B\" 0 0 [a] 0 0"});
  GetTransitionId(5);
  NodeRecord* first = GetPlaceNode(lines_, -1);
  ASSERT_NE(first, nullptr);
  NodeRecord* second = GetTransitionNode(lines_, 5);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(AttributeValue(first->nodeElement, "ID"), "-1");
  EXPECT_EQ(Latin1(first->nodeElement->getAttribute(u"id")), "3");
  EXPECT_EQ(AttributeValue(second->nodeElement, "ID"), "5");
  EXPECT_EQ(Latin1(second->nodeElement->getAttribute(u"id")), "2");
  EXPECT_EQ(lines_.GetCurrentLine(), 2u);
}

// A known number returns its existing record without matching the line, so text that would fail a
// first section does no harm here. The cursor still moves over that line, from 2 to 3 and from 6
// to 7, and the caller goes on with the comment.
TEST_F(NodeRecordsTest, LaterSectionPassesItsDescriptionLineUnread) {
  LoadLines({"P {3", "x \"A\" 0 1 0 [a] 1", "P {3", "not a description \x01",
             "T {3", "x \"T\" 0 0 [a] 0 0", "T {3", "x"});
  NodeRecord* place = GetPlaceNode(lines_, 3);
  ASSERT_NE(place, nullptr);
  lines_.GoToLine(2);
  EXPECT_EQ(GetPlaceNode(lines_, 3), place);
  EXPECT_EQ(lines_.GetCurrentLine(), 3u);

  lines_.GoToLine(4);
  NodeRecord* transition = GetTransitionNode(lines_, 3);
  ASSERT_NE(transition, nullptr);
  lines_.GoToLine(6);
  EXPECT_EQ(GetTransitionNode(lines_, 3), transition);
  EXPECT_EQ(lines_.GetCurrentLine(), 7u);

  EXPECT_EQ(placeClassElement->getChildElementCount(), 1u);
  EXPECT_EQ(transitionClassElement->getChildElementCount(), 1u);
  EXPECT_EQ(AttributeValue(place->nodeElement, "Name"), "A");
  EXPECT_EQ(Latin1(place->nodeElement->getAttribute(u"id")), "2");
  // The transition gets 3 right after the place's 2, so the repeated request for place 3 in
  // between drew no id.
  EXPECT_EQ(Latin1(transition->nodeElement->getAttribute(u"id")), "3");
}

// GetNode draws the id before it reads the description. Place 3 draws 2 and fails, transition 3
// then draws 3, and the second try for place 3 finds its 2 again, so a failure does not shift the
// ids of other nodes.
TEST_F(NodeRecordsTest, FailedDescriptionKeepsTheDrawnIdForTheNextTry) {
  LoadLines({"P {3", "broken", "T {3", "x \"T\" 0 0 [a] 0 0", "P {3",
             "x \"A\" 0 1 0 [a] 0"});
  EXPECT_EQ(GetPlaceNode(lines_, 3), nullptr);
  lines_.GoToLine(2);
  NodeRecord* transition = GetTransitionNode(lines_, 3);
  ASSERT_NE(transition, nullptr);
  lines_.GoToLine(4);
  NodeRecord* place = GetPlaceNode(lines_, 3);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(Latin1(place->nodeElement->getAttribute(u"id")), "2");
  EXPECT_EQ(Latin1(transition->nodeElement->getAttribute(u"id")), "3");
}

// The end of the lines is tested before the registry lookup, so even a number with a finished
// record gives null here.
TEST_F(NodeRecordsTest, DescriptionMissingAtTheEndOfTheLinesFails) {
  // The opening line is the file's last line: the line after it is the
  // first sentinel, also for a number that already has its node.
  LoadLines({"P {1", "x \"A\" 0 1 0 [a] 0", "T {1", "x \"T\" 0 0 [a] 0 0",
             "P {1"});
  ASSERT_NE(GetPlaceNode(lines_, 1), nullptr);
  lines_.GoToLine(2);
  ASSERT_NE(GetTransitionNode(lines_, 1), nullptr);
  lines_.GoToLine(4);
  EXPECT_EQ(GetPlaceNode(lines_, 1), nullptr);
  EXPECT_EQ(lines_.GetCurrentLine(), 5u);
  lines_.GoToLine(4);
  // The opening line still reads "P {1". GetNode goes by its kind argument and the line after the
  // cursor, not by the text of the opening line.
  EXPECT_EQ(GetTransitionNode(lines_, 1), nullptr);
  EXPECT_EQ(lines_.GetCurrentLine(), 5u);
  lines_.GoToLine(4);
  // Number 2 has no node yet and fails in the same way; the child count below shows that nothing
  // was built for it.
  EXPECT_EQ(GetPlaceNode(lines_, 2), nullptr);
  EXPECT_EQ(lines_.GetCurrentLine(), 5u);
  EXPECT_EQ(placeClassElement->getChildElementCount(), 1u);
}

}  // namespace
