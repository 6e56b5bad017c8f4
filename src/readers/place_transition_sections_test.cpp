/*
 * Runs whole P and T sections through their readers and checks the result, the cursor, the failure
 * reason and the document built. The test class loads the lines and calls the reader for a letter;
 * FindNodeParts then collects the parts of the finished node from the tree itself, so the checks
 * do not lean on the registry's records. Table cases begin with StartFreshFile, because a node
 * left by an earlier case would make the reader skip the description line and add to the old node.
 */
#include "readers/place_transition_sections.h"

#include <string>
#include <vector>

#include "document/net_document.h"
#include "readers/read_failure.h"
#include "support/document_fixture.h"

using namespace xercesc;

namespace {

// Plain lines that match their patterns, for tests whose subject lies elsewhere. The flag and the
// kind are 0, so neither gives a logic node.
const char kPlaceDescription[] = "x \"A\" 0 0 0 [a] 0";
const char kTransitionDescription[] = "x \"T\" 0 0 [a] 0 0";
// The two drawings differ by one trailing 0, which the transition pattern requires. Net number 0
// appears in the document as net="1".
const char kPlaceDrawing[] = "M 0 I 1 N 0 10 20 3 4 0 0";
const char kTransitionDrawing[] = "M 0 I 1 N 0 10 20 3 4 0 0 0";

// The text of every "Comment" attribute of node, in order, each in [].
std::string Comments(const DOMElement* node) {
  std::string comments;
  // The brackets keep an empty comment, "[]", apart from a missing one, "", and show where one
  // comment ends and the next begins.
  for (const DOMElement* comment : NamedAttributes(node, "Comment"))
    comments += "[" + Latin1(comment->getTextContent()) + "]";
  return comments;
}

// The label graphics of the node's "Logic" attribute.
const DOMElement* LogicGraphics(const DOMElement* node) {
  // Drawings add nothing to this attribute, so the tests expect its graphics element to stay
  // empty.
  const auto logic = NamedAttributes(node, "Logic");
  return logic.empty() ? nullptr : logic.front()->getFirstElementChild();
}

// A node as the document holds it: its element, the label graphics of its
// attributes (of the last one for "Comment") and its own graphics; null
// where the node has no such part.
struct DocumentNode {
  const DOMElement* nodeElement = nullptr;
  const DOMElement* nameGraphics = nullptr;
  const DOMElement* commentGraphics = nullptr;
  const DOMElement* markingGraphics = nullptr;
  const DOMElement* idGraphics = nullptr;
  const DOMElement* nodeGraphics = nullptr;
};

// Sorts the node's children by tag and name. A node read from several sections has several
// "Comment" children, and the last one wins because each overwrites the one before.
DocumentNode FindNodeParts(const DOMElement* node) {
  DocumentNode parts;
  parts.nodeElement = node;
  for (const DOMElement* child = node->getFirstElementChild(); child != nullptr;
       child = child->getNextElementSibling()) {
    const DOMElement* labels = child->getFirstElementChild();
    // The node's own graphics child has no name attribute. DOM gives an empty string for it, so
    // none of the name tests below match.
    const std::string name = Latin1(child->getAttribute(u"name"));
    if (Latin1(child->getTagName()) == "graphics") parts.nodeGraphics = child;
    if (name == "Name") parts.nameGraphics = labels;
    if (name == "Comment") parts.commentGraphics = labels;
    if (name == "Marking") parts.markingGraphics = labels;
    if (name == "ID") parts.idGraphics = labels;
  }
  return parts;
}

class PlaceTransitionSectionsTest : public DocumentFixture {
 protected:
  // Reads the section that the lines open, as the conversion run hands it
  // over: cursor on the opening line.
  bool ReadSection(char letter, const std::vector<std::string>& lines,
                   const wxString& argument = "1") {
    LoadLines(lines);
    return letter == 'P' ? ReadPlaceSection(lines_, argument)
                         : ReadTransitionSection(lines_, argument);
  }

  // The only node of the letter's class; all parts null without one.
  static DocumentNode OnlyNode(char letter) {
    const DOMElement* nodes =
        letter == 'P' ? placeClassElement : transitionClassElement;
    // Two nodes where one was expected also give null parts, so a section that wrongly built a
    // second node fails the caller's ASSERT_NE.
    if (nodes->getChildElementCount() != 1) return DocumentNode();
    return FindNodeParts(nodes->getFirstElementChild());
  }
};

// Each line is trimmed, unescaped and stripped of one quote at either end, then joined to the
// others with line breaks. Lines blank after trimming are dropped, but a line holding just "" is
// kept as an empty line: a, "", b gives a, an empty line, b. With no comment lines at all the
// attribute is still created, with empty text.
TEST_F(PlaceTransitionSectionsTest, CommentLinesAreCleanedAndJoined) {
  static const struct {
    std::vector<std::string> lines;
    const char* comment;
  } kCases[] = {
      {{}, ""},
      {{"\"word\""}, "word"},
      {{"\"say \\\"hi\\\" now\""}, "say \"hi\" now"},
      {{"a\\\\b"}, "a\\b"},
      {{"a\\\\\\\\b"}, "a\\\\b"},
      {{"\\\\\""}, "\\"},        // \\" -> \" -> \ (closing quote gone)
      {{"\\\\\\\"x"}, "\\\"x"},  // \\\"x -> \\"x -> \"x
      {{"\"a\\nb\\t\""}, "a\\nb\\t"},
      {{"\"only opening"}, "only opening"},
      {{"only closing\""}, "only closing"},
      {{"  \t\"x\" \t "}, "x"},
      {{"first", "second"}, "first\nsecond"},
      {{"a", "", "   ", "\t", "b"}, "a\nb"},
      {{"a", "\"\"", "b"}, "a\n\nb"},
      {{"\"\"", "a"}, "a"},
      {{"\""}, ""},
      {{"a", "\""}, "a\n"},
      {{"}"}, "}"},
      {{"} x", "}", " } "}, "} x\n}\n}"},
      {{"M1", "m 0", "M", "MM 0"}, "M1\nm 0\nM\nMM 0"},
      {{"\x0b" "edge \x0c"}, "edge"},  // vertical tab and form feed trim
      {{"caf\xe9\xa0", "tab\there \xff"}, "caf\xe9\xa0\ntab\there \xff"},
      {{"a]]>b"}, "a]]>b"},
      {{"#leer "}, "#leer"},  // only the appended lines end a section
  };
  for (const auto& c : kCases) {
    // Comments go through the same code for both kinds, so each case runs for both letters with
    // the description and drawing that fit.
    for (char letter : {'P', 'T'}) {
      SCOPED_TRACE(std::string(1, letter) + " comment [" + c.comment + "]");
      StartFreshFile();
      // The opening line begins with X for both letters, since the readers use its position but
      // not its text.
      std::vector<std::string> lines = {
          "X {1", letter == 'P' ? kPlaceDescription : kTransitionDescription};
      lines.insert(lines.end(), c.lines.begin(), c.lines.end());
      // The drawing ends the comment. Without a line beginning with "M ", the closing brace would
      // be collected as comment text and the section would run to the end of the file.
      lines.push_back(letter == 'P' ? kPlaceDrawing : kTransitionDrawing);
      lines.push_back("}");
      ASSERT_TRUE(ReadSection(letter, lines));
      // The cursor stays on the closing brace, so the caller moves on from there.
      EXPECT_EQ(lines_.GetCurrentLine(), lines.size() - 1);
      const DocumentNode node = OnlyNode(letter);
      ASSERT_NE(node.nodeElement, nullptr);
      EXPECT_EQ(Comments(node.nodeElement), "[" + std::string(c.comment) + "]");
      // The comment label names its drawing by grparent and net but carries no offsets; those
      // belong to the name label.
      EXPECT_EQ(Compact(node.commentGraphics),
                "<graphics><graphic grparent=\"1\" net=\"1\"/></graphics>");
    }
  }
}

// The graphic number, position and offsets are copied as text, so 007 and -0012 keep their zeros,
// while the net number is converted and raised by one: 007 becomes 8. Modes 1 and 2 give state 4
// and 8, and mode 0 gives no state attribute. The case with empty graphics lists six lines that
// each break one part of the pattern.
TEST_F(PlaceTransitionSectionsTest, PlaceGraphicsLines) {
  static const struct {
    std::vector<std::string> lines;
    const char* nodeGraphics;
    const char* nameGraphics;
    const char* otherGraphics;  // marking, ID and comment labels
  } kCases[] = {
      {{"M 0 I 7 N 0 100 -20 5 -7 0 0"},
       "<graphics><graphic id=\"7\" net=\"1\" x=\"100\" y=\"-20\"/></graphics>",
       "<graphics><graphic grparent=\"7\" net=\"1\" xoff=\"5\" yoff=\"-7\"/>"
       "</graphics>",
       "<graphics><graphic grparent=\"7\" net=\"1\"/></graphics>"},
      {{"M 1 I 7 N 0 1 2 3 4 5 6"},
       "<graphics><graphic id=\"7\" net=\"1\" state=\"4\" x=\"1\" y=\"2\"/>"
       "</graphics>",
       "<graphics><graphic grparent=\"7\" net=\"1\" xoff=\"3\" yoff=\"4\"/>"
       "</graphics>",
       "<graphics><graphic grparent=\"7\" net=\"1\"/></graphics>"},
      {{"M 2 I 7 N 3 1 2 3 4 5 6"},
       "<graphics><graphic id=\"7\" net=\"4\" state=\"8\" x=\"1\" y=\"2\"/>"
       "</graphics>",
       "<graphics><graphic grparent=\"7\" net=\"4\" xoff=\"3\" yoff=\"4\"/>"
       "</graphics>",
       "<graphics><graphic grparent=\"7\" net=\"4\"/></graphics>"},
      {{"M 0 I 007 N 007 -0012 0012 -0 00 -- 9"},
       "<graphics><graphic id=\"007\" net=\"8\" x=\"-0012\" y=\"0012\"/>"
       "</graphics>",
       "<graphics><graphic grparent=\"007\" net=\"8\" xoff=\"-0\" yoff=\"00\"/>"
       "</graphics>",
       "<graphics><graphic grparent=\"007\" net=\"8\"/></graphics>"},
      {{"M 0 I 1 N 2147483647 1 2 3 4 5 6"},
       "<graphics><graphic id=\"1\" net=\"2147483648\" x=\"1\" y=\"2\"/>"
       "</graphics>",
       "<graphics><graphic grparent=\"1\" net=\"2147483648\" xoff=\"3\" "
       "yoff=\"4\"/></graphics>",
       "<graphics><graphic grparent=\"1\" net=\"2147483648\"/></graphics>"},
      {{"M 0 I 1 N 0 1 2 3 4 5 6 7"},  // a third trailing field is ignored
       "<graphics><graphic id=\"1\" net=\"1\" x=\"1\" y=\"2\"/></graphics>",
       "<graphics><graphic grparent=\"1\" net=\"1\" xoff=\"3\" yoff=\"4\"/>"
       "</graphics>",
       "<graphics><graphic grparent=\"1\" net=\"1\"/></graphics>"},
      {{"M 3 I 1 N 0 1 2 3 4 5 6", "M 0 I 1 N 0 1 2 3 4 5",
        "M 0 I 1 N 0 1 2 3 4 5 x", "M 0 I -1 N 0 1 2 3 4 5 6",
        "M 0 I 1 N -1 1 2 3 4 5 6", "M  0 I 1 N 0 1 2 3 4 5 6"},
       "<graphics/>", "<graphics/>", "<graphics/>"},
      {{"M x", "text M 0 I 5 N 0 1 2 3 4 5 6 text"},  // searched in the line
       "<graphics><graphic id=\"5\" net=\"1\" x=\"1\" y=\"2\"/></graphics>",
       "<graphics><graphic grparent=\"5\" net=\"1\" xoff=\"3\" yoff=\"4\"/>"
       "</graphics>",
       "<graphics><graphic grparent=\"5\" net=\"1\"/></graphics>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lines[0]);
    StartFreshFile();
    std::vector<std::string> lines = {"P {1", kPlaceDescription};
    // The first line of each case begins with "M " so that it ends the comment. "M x" serves just
    // that purpose: it matches no pattern, but lets the next line, which begins with other text,
    // be tried as a drawing.
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.push_back("}");
    // Lines that match no pattern are skipped and do not fail the section.
    ASSERT_TRUE(ReadSection('P', lines));
    EXPECT_EQ(lines_.GetCurrentLine(), lines.size() - 1);
    const DocumentNode node = OnlyNode('P');
    ASSERT_NE(node.nodeElement, nullptr);
    EXPECT_EQ(Compact(node.nodeGraphics), c.nodeGraphics);
    EXPECT_EQ(Compact(node.nameGraphics), c.nameGraphics);
    // Marking, ID and comment labels get the same arguments, without offsets, so one expected text
    // serves the three.
    EXPECT_EQ(Compact(node.markingGraphics), c.otherGraphics);
    EXPECT_EQ(Compact(node.idGraphics), c.otherGraphics);
    EXPECT_EQ(Compact(node.commentGraphics), c.otherGraphics);
    EXPECT_EQ(Compact(LogicGraphics(node.nodeElement)), "<graphics/>");
  }
}

// A transition drawing has three trailing numbers where a place has two. The last case gives a
// place's line to the transition reader, which skips it and still reads the section successfully.
TEST_F(PlaceTransitionSectionsTest, TransitionGraphicsLines) {
  static const struct {
    const char* line;
    const char* nodeGraphics;
    const char* nameGraphics;
    const char* otherGraphics;  // ID and comment labels
  } kCases[] = {
      {"M 2 I 8 N 007 10 20 3 4 0 0 0",
       "<graphics><graphic id=\"8\" net=\"8\" state=\"8\" x=\"10\" y=\"20\"/>"
       "</graphics>",
       "<graphics><graphic grparent=\"8\" net=\"8\" xoff=\"3\" yoff=\"4\"/>"
       "</graphics>",
       "<graphics><graphic grparent=\"8\" net=\"8\"/></graphics>"},
      {"M 1 I 9 N 0 -1 -2 -3 -4 0 0 0",
       "<graphics><graphic id=\"9\" net=\"1\" state=\"4\" x=\"-1\" y=\"-2\"/>"
       "</graphics>",
       "<graphics><graphic grparent=\"9\" net=\"1\" xoff=\"-3\" yoff=\"-4\"/>"
       "</graphics>",
       "<graphics><graphic grparent=\"9\" net=\"1\"/></graphics>"},
      {"M 0 I 8 N 0 10 20 3 4 0 0",  // a place's line: too few fields
       "<graphics/>", "<graphics/>", "<graphics/>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    StartFreshFile();
    // The case's line follows the description directly. It begins with "M " and so also ends the
    // empty comment, matching or not.
    ASSERT_TRUE(ReadSection('T', {"T {1", kTransitionDescription, c.line, "}"}));
    EXPECT_EQ(lines_.GetCurrentLine(), 3u);
    const DocumentNode node = OnlyNode('T');
    ASSERT_NE(node.nodeElement, nullptr);
    // A transition has no "Marking" child, so there is no label for AppendDrawing to fill.
    EXPECT_EQ(node.markingGraphics, nullptr);
    EXPECT_EQ(Compact(node.nodeGraphics), c.nodeGraphics);
    EXPECT_EQ(Compact(node.nameGraphics), c.nameGraphics);
    EXPECT_EQ(Compact(node.idGraphics), c.otherGraphics);
    EXPECT_EQ(Compact(node.commentGraphics), c.otherGraphics);
    EXPECT_EQ(Compact(LogicGraphics(node.nodeElement)), "<graphics/>");
  }
}

// Graphics may stand between lines that are neither drawings nor the end. "} x" is skipped because
// the closing line must be exactly "}" after trimming, which " }\t" is. The drawing after it lies
// outside the section, so graphic 9 must not appear.
TEST_F(PlaceTransitionSectionsTest, EveryDrawingAddsOneGraphicToEachLabel) {
  ASSERT_TRUE(ReadSection('P', {"P { 3", "x \"P3\" 0 2 0 [a] 1",
                                "\"note\"",
                                "  M 0 I 1 N 0 10 20 1 2 0 0",
                                "not a drawing",
                                "} x",
                                "M 2 I 2 N 1 30 40 5 6 0 0",
                                " }\t",
                                "M 1 I 9 N 0 0 0 0 0 0 0"},
                          "3"));
  EXPECT_EQ(lines_.GetCurrentLine(), 7u);
  // The "Comment" attribute comes after the node's own graphics, because it is appended once the
  // comment is read, when GetNode has already built the rest. The number 3 shows in the "ID"
  // attribute, while the element id is the drawn 2.
  EXPECT_EQ(
      Children(placeClassElement),
      "<node id=\"2\" logic=\"1\">"
      "<attribute name=\"Name\"><![CDATA[P3]]><graphics>"
      "<graphic grparent=\"1\" net=\"1\" xoff=\"1\" yoff=\"2\"/>"
      "<graphic grparent=\"2\" net=\"2\" xoff=\"5\" yoff=\"6\"/>"
      "</graphics></attribute>"
      "<attribute name=\"Marking\"><![CDATA[2]]><graphics>"
      "<graphic grparent=\"1\" net=\"1\"/><graphic grparent=\"2\" net=\"2\"/>"
      "</graphics></attribute>"
      "<attribute name=\"ID\"><![CDATA[3]]><graphics>"
      "<graphic grparent=\"1\" net=\"1\"/><graphic grparent=\"2\" net=\"2\"/>"
      "</graphics></attribute>"
      "<attribute name=\"Logic\"><![CDATA[1]]><graphics/></attribute>"
      "<graphics>"
      "<graphic id=\"1\" net=\"1\" x=\"10\" y=\"20\"/>"
      "<graphic id=\"2\" net=\"2\" state=\"8\" x=\"30\" y=\"40\"/>"
      "</graphics>"
      "<attribute name=\"Comment\"><![CDATA[note]]><graphics>"
      "<graphic grparent=\"1\" net=\"1\"/><graphic grparent=\"2\" net=\"2\"/>"
      "</graphics></attribute>"
      "</node>");
}

// The second section finds the node by its number and passes over its description line, which
// would fail in a first section. It adds a comment of its own, while its drawings join those of
// the first section under the shared labels and the node graphics.
TEST_F(PlaceTransitionSectionsTest, LaterSectionOfTheSameNumberAddsToTheNode) {
  for (char letter : {'P', 'T'}) {
    SCOPED_TRACE(letter);
    StartFreshFile();
    const std::string opening = std::string(1, letter) + " {3";
    const bool place = letter == 'P';
    LoadLines({opening, place ? kPlaceDescription : kTransitionDescription,
               "first", place ? "M 0 I 1 N 0 1 1 0 0 0 0"
                              : "M 0 I 1 N 0 1 1 0 0 0 0 0",
               "}", "between sections", opening,
               "not a description \x01", "second",
               place ? "M 1 I 2 N 4 2 2 0 0 0 0" : "M 1 I 2 N 4 2 2 0 0 0 0 0",
               "}"});
    ASSERT_TRUE(place ? ReadPlaceSection(lines_, "3")
                      : ReadTransitionSection(lines_, "3"));
    EXPECT_EQ(lines_.GetCurrentLine(), 4u);
    // The readers work from wherever the cursor stands, so the test moves it to the second opening
    // line as a caller scanning the file would.
    lines_.GoToLine(6);
    ASSERT_TRUE(place ? ReadPlaceSection(lines_, "3")
                      : ReadTransitionSection(lines_, "3"));
    EXPECT_EQ(lines_.GetCurrentLine(), 10u);

    const DocumentNode node = OnlyNode(letter);
    ASSERT_NE(node.nodeElement, nullptr);
    EXPECT_EQ(Latin1(node.nodeElement->getAttribute(u"id")), "2");
    EXPECT_EQ(Comments(node.nodeElement), "[first][second]");
    // Each section appends its comment at the end of the node, so with two sections the last two
    // children are the comments in reading order.
    const DOMElement* secondComment = node.nodeElement->getLastElementChild();
    const DOMElement* firstComment = secondComment->getPreviousElementSibling();
    EXPECT_EQ(Compact(firstComment->getFirstElementChild()),
              "<graphics><graphic grparent=\"1\" net=\"1\"/></graphics>");
    // The second drawing appears just here and not in the first comment, because the record's
    // commentGraphics was replaced before the drawing was read. Net number 4 becomes 5.
    EXPECT_EQ(Compact(secondComment->getFirstElementChild()),
              "<graphics><graphic grparent=\"2\" net=\"5\"/></graphics>");
    EXPECT_EQ(Compact(node.nodeGraphics),
              "<graphics><graphic id=\"1\" net=\"1\" x=\"1\" y=\"1\"/>"
              "<graphic id=\"2\" net=\"5\" state=\"4\" x=\"2\" y=\"2\"/>"
              "</graphics>");
    // The name label exists once per node, so it collects the drawings of both sections.
    EXPECT_EQ(Compact(node.nameGraphics),
              "<graphics><graphic grparent=\"1\" net=\"1\" xoff=\"0\" yoff=\"0\"/>"
              "<graphic grparent=\"2\" net=\"5\" xoff=\"0\" yoff=\"0\"/>"
              "</graphics>");
  }
}

// A section can end in four ways: closed, description refused, comment refused, or lines run out.
// The cursor tells where: on the closing brace, on the refused line, or on the first line past the
// loaded ones. Control characters matter in the name and the comment; after the first "M " line
// they are ignored, as in "junk \x01". A vertical tab at the edge of a comment line is trimmed
// away before the check, but one between letters fails the section.
TEST_F(PlaceTransitionSectionsTest, ResultCursorAndReasonOfEverySectionEnd) {
  static const std::string kUnclosedPlace =
      "place section opened in line 1 not closed before the end of the file";
  static const std::string kUnclosedTransition =
      "transition section opened in line 1 not closed before the end of the file";
  static const struct {
    char letter;
    std::vector<std::string> lines;
    bool result;
    size_t cursor;
    std::string reason;  // empty for a section read
  } kCases[] = {
      {'P', {"P {1", kPlaceDescription, kPlaceDrawing, "}"}, true, 3, ""},
      {'P', {"P {1", kPlaceDescription, "}"}, false, 3, kUnclosedPlace},  // "}" is comment
      {'P', {"P {1", kPlaceDescription, "M", "M x", "}"}, true, 4, ""},
      {'P', {"P {1", kPlaceDescription, "M x", "\t}  "}, true, 3, ""},
      {'P', {"P {1", kPlaceDescription, "M x", "junk \x01", "}"}, true, 4, ""},
      {'P', {"P {1", kPlaceDescription, "edge \x0b", "M x", "}"}, true, 4, ""},
      {'P', {"P {1", "x \"A\" 0 0 0 [a] 2", "M x", "}"}, false, 1,
       "place description line does not match"},
      {'P', {"P {1", "x \"A\x01\" 0 0 0 [a] 0", "M x", "}"}, false, 1,
       "control character U+0001 in a place name"},
      {'P', {"P {1", kPlaceDescription, "ok", "a\x01z", "M x", "}"}, false, 3,
       "control character U+0001 in a place comment"},
      {'P', {"P {1", kPlaceDescription, "a\x0b" "z", "M x", "}"}, false, 2,
       "control character U+000B in a place comment"},
      {'P', {"P {1", kPlaceDescription, "\x1f", "M x", "}"}, false, 2,
       "control character U+001F in a place comment"},
      {'P', {"P {1"}, false, 1, kUnclosedPlace},
      {'P', {"P {1", kPlaceDescription}, false, 2, kUnclosedPlace},
      {'P', {"P {1", kPlaceDescription, "comment"}, false, 3, kUnclosedPlace},
      {'P', {"P {1", kPlaceDescription, kPlaceDrawing}, false, 3, kUnclosedPlace},
      {'P', {"P {1", kPlaceDescription, kPlaceDrawing, "} x"}, false, 4, kUnclosedPlace},
      {'T', {"T {1", kTransitionDescription, kTransitionDrawing, "}"}, true, 3, ""},
      {'T', {"T {1", kPlaceDescription, kTransitionDrawing, "}"}, false, 1,
       "transition description line does not match"},
      {'T', {"T {1", "x \"T\t\x02\" 0 0 [a] 0 0", "M x", "}"}, false, 1,
       "control character U+0002 in a transition name"},
      {'T', {"T {1", kTransitionDescription, "\x01", "M x", "}"}, false, 2,
       "control character U+0001 in a transition comment"},
      {'T', {"T {1"}, false, 1, kUnclosedTransition},
      {'T', {"T {1", kTransitionDescription, "comment"}, false, 3, kUnclosedTransition},
      {'T', {"T {1", kTransitionDescription, kTransitionDrawing}, false, 3,
       kUnclosedTransition},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    StartFreshFile();
    // The argument keeps its default, so the section number is 1 in every case.
    EXPECT_EQ(ReadSection(c.letter, c.lines), c.result);
    EXPECT_EQ(lines_.GetCurrentLine(), c.cursor);
    // A section read to its end leaves the reason empty, so the cases also show that success sets
    // no reason.
    EXPECT_EQ(failureReason, c.reason);
  }
}

// The description is checked before a node is created, so the class element stays empty. The place
// line lacks text before the name, and the transition's kind 9 is outside 0 to 5.
TEST_F(PlaceTransitionSectionsTest, FailedDescriptionAddsNothing) {
  ASSERT_FALSE(ReadSection('P', {"P {1", "\"A\" 0 0 0 [a] 0", "M x", "}"}));
  EXPECT_EQ(placeClassElement->getFirstChild(), nullptr);
  ASSERT_FALSE(ReadSection('T', {"T {1", "x \"T\" 0 0 [a] 9 0", "M x", "}"}));
  EXPECT_EQ(transitionClassElement->getFirstChild(), nullptr);
}

// The argument must be a whole decimal number: "007" gives 7, but "3 " gives -1 because trailing
// white space is not accepted. A bad argument does not fail the section; the node is built under
// number -1.
TEST_F(PlaceTransitionSectionsTest, SectionArgumentGivesTheIdValue) {
  static const struct {
    const char* argument;
    const char* idValue;
  } kCases[] = {
      {"3", "3"}, {"007", "7"}, {"-2", "-2"}, {"3 ", "-1"}, {"3 x", "-1"},
      {"", "-1"}, {"x", "-1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argument);
    StartFreshFile();
    // The opening line carries no number, so the value checked below can come just from the
    // argument.
    ASSERT_TRUE(ReadSection('P', {"P {", kPlaceDescription, "M x", "}"},
                            c.argument));
    // The children begin with "Name", "Marking" and "ID", so two steps from the first reach the
    // ID. A transition, having no marking, would need one.
    const DOMElement* id =
        placeClassElement->getFirstElementChild()->getFirstElementChild()
            ->getNextElementSibling()->getNextElementSibling();
    EXPECT_EQ(Latin1(id->getTextContent()), c.idValue);
  }
}

}  // namespace
