/*
 * Feeds the arc reader short lists of lines and compares the edge it builds, as compact text,
 * together with the cursor and the failure reason. Ids are expected as exact numbers: in a fresh
 * document the first node named gets 2, and each new pair of kind and number takes the next one.
 * The tables that read sections therefore call StartFreshFile before each case. The order of calls
 * matters within a test too, because an EndpointId call made as a check takes an id itself when
 * the node is new.
 */
#include "readers/arc_section.h"

#include <string>
#include <vector>

#include "document/net_document.h"
#include "readers/coarse_section.h"
#include "readers/place_transition_sections.h"
#include "readers/read_failure.h"
#include "support/document_fixture.h"

using namespace xercesc;

namespace {

// The first number, 1, is the multiplicity, which EdgeText has as its default.
const char kDescription[] = "x 1 0 [a] 0 0";
// Drawing 20 of an arc from place 3 (drawing 7) to transition 4 (drawing 8).
const char kDrawing[] =
    "M 0 I 20 N 0 P 3 I 7 N 0 T 4 I 8 N 0 1 2 0 0 2 10 20 30 40";

// Both label graphics refer to drawing 20 through grparent, and net "1" is the line's "N 0"
// counted from one.
const char kDrawingLabels[] =
    "<graphics><graphic grparent=\"20\" net=\"1\" xoff=\"1\" yoff=\"2\"/>"
    "</graphics>";
const char kDrawingPoints[] =
    "<points count=\"2\"><point x=\"10\" y=\"20\"/><point x=\"30\" y=\"40\"/>"
    "</points>";

// The compact text of an edge: its attributes, the label graphics that its
// "Name" and "Multiplicity" attributes share, and its own graphics.
std::string EdgeText(const std::string& attributes, const std::string& labels,
                     const std::string& graphics,
                     const std::string& multiplicity = "1") {
  return "<edge" + attributes + "><attribute name=\"Name\"><![CDATA[]]>" +
         labels + "</attribute><attribute name=\"Multiplicity\"><![CDATA[" +
         multiplicity + "]]>" + labels + "</attribute>" + graphics + "</edge>";
}

class ArcSectionTest : public DocumentFixture {
 protected:
  // The cursor starts on the first string, the section's opening line, so cursor values in the
  // tests are indices into the list.
  bool ReadSection(const std::vector<std::string>& lines) {
    LoadLines(lines);
    return ReadArcSection(lines_);
  }
};

// The rows build on each other. Number 9 gets 2, 3 and 4 as a place, a transition and a coarse
// node, place -1 gets 5, and the repeated rows must return the ids given before.
TEST_F(ArcSectionTest, EndpointIdTakesEachKindFromItsOwnTable) {
  static const struct {
    const char* kind;
    int32_t number;
    const char* id;
  } kCalls[] = {
      {"P", 9, "2"},     {"P", 9, "2"},     {"T", 9, "3"},
      {"V", 9, "4"},     {"P", -1, "5"},    {"X", 9, "#####"},
      {"", 9, "#####"},  {"p", 9, "#####"}, {"PT", 9, "#####"},
      {"T", 9, "3"},     {"V", 9, "4"},     {"P", -1, "5"},
  };
  for (const auto& call : kCalls) {
    EXPECT_EQ(EndpointId(call.kind, call.number), call.id)
        << call.kind << " " << call.number;
  }
  // The next free id is 6, so neither the repeated calls nor the four of unknown kind used one up.
  EXPECT_EQ(EndpointId("P", 10), "6");
}

TEST_F(ArcSectionTest, AppendPointsPairsTheCoordinates) {
  // The count is copied as text and not compared with the points: "5" stays with no points at all,
  // and "007" keeps its zeros. Runs of blanks and blanks at either end make no empty points.
  static const struct {
    const char* count;
    const char* coordinates;
    const char* graphic;
  } kCases[] = {
      {"2", " 10 20  30 40 ",
       "<graphic><points count=\"2\"><point x=\"10\" y=\"20\"/>"
       "<point x=\"30\" y=\"40\"/></points></graphic>"},
      {"3", "10 20 30",
       "<graphic><points count=\"3\"><point x=\"10\" y=\"20\"/>"
       "<point x=\"30\" y=\"\"/></points></graphic>"},
      {"1", "7", "<graphic><points count=\"1\"><point x=\"7\" y=\"\"/>"
                 "</points></graphic>"},
      {"0", "", "<graphic><points count=\"0\"/></graphic>"},
      {"5", "    ", "<graphic><points count=\"5\"/></graphic>"},
      {"007", "1 2", "<graphic><points count=\"007\"><point x=\"1\" y=\"2\"/>"
                     "</points></graphic>"},
      {"", "01   -2", "<graphic><points count=\"\"><point x=\"01\" y=\"-2\"/>"
                      "</points></graphic>"},
      {"2", "1  2   3    4", "<graphic><points count=\"2\"><point x=\"1\" y=\"2\"/>"
                            "<point x=\"3\" y=\"4\"/></points></graphic>"},
      {"1", "   5   ", "<graphic><points count=\"1\"><point x=\"5\" y=\"\"/>"
                       "</points></graphic>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("[") + c.coordinates + "]");
    // A new element for each case, owned by the document but not put into its tree, so points of
    // earlier cases cannot show up.
    DOMElement* graphic = netDocument->createElement(u"graphic");
    AppendPoints(graphic, c.count, c.coordinates);
    EXPECT_EQ(Compact(graphic), c.graphic);
  }
}

TEST_F(ArcSectionTest, ModeSelectsWhatTheLineBuilds) {
  // Place 3 is named first and gets 2, transition 4 gets 3.
  const std::string sourceTargetNet = " net=\"1\" source=\"2\" target=\"3\"";
  const std::string drawing = std::string("<graphics><graphic id=\"20\" net=\"1\" "
                                          "source=\"7\"") +
                              " target=\"8\">" + kDrawingPoints +
                              "</graphic></graphics>";
  // The state stands between source and target because the compact text has attributes in
  // alphabetical order, not in the order in which the reader sets them.
  const std::string drawingState8 = std::string("<graphics><graphic id=\"20\" "
                                                "net=\"1\" source=\"7\"") +
                                    " state=\"8\" target=\"8\">" +
                                    kDrawingPoints + "</graphic></graphics>";
  const std::string drawingState4 = std::string("<graphics><graphic id=\"20\" "
                                                "net=\"1\" source=\"7\"") +
                                    " state=\"4\" target=\"8\">" +
                                    kDrawingPoints + "</graphic></graphics>";
  const struct {
    char mode;
    std::string edge;
  } kCases[] = {
      {'0', EdgeText(sourceTargetNet, kDrawingLabels, drawing)},
      {'1', EdgeText(sourceTargetNet, "<graphics/>", "<graphics/>")},
      {'2', EdgeText("", kDrawingLabels, drawingState8)},
      {'3', EdgeText("", kDrawingLabels, drawingState4)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    StartFreshFile();
    std::string line = kDrawing;
    // Index 2 is the mode digit in "M 0 I 20".
    line[2] = c.mode;
    ASSERT_TRUE(ReadSection({"A {", kDescription, "skip", line, "}"}));
    // The cursor rests on the closing line, index 4 of the list.
    EXPECT_EQ(lines_.GetCurrentLine(), 4u);
    EXPECT_EQ(Children(edgeClassElement), c.edge);
    // The end points draw their ids whatever the mode.
    EXPECT_EQ(EndpointId("P", 3), "2");
    EXPECT_EQ(EndpointId("T", 4), "3");
    // A node not named before gets 4, so the line took two ids and no more, even in modes 2 and 3
    // where the edge shows neither.
    EXPECT_EQ(EndpointId("V", 3), "4");
  }
}

TEST_F(ArcSectionTest, LaterLinesOfModeZeroOrOneSetTheEndPointsAgain) {
  // The first line gives place 3 the id 2 and transition 4 the id 3, on net 1. In the first case
  // the second line then names transition 4 again, still 3, and coarse node 6, which gets 4, on
  // net 5 + 1 = 6. Mode 1 changes the end points but adds no drawing, so one is left; modes 2 and
  // 3 add a drawing and leave the end points of the first line.
  static const struct {
    const char* secondLine;
    const char* edgeAttributes;
    size_t drawings;
  } kCases[] = {
      {"M 0 I 21 N 5 T 4 I 8 N 0 V 6 I 9 N 0 -1 -2 0 0 1 5 6",
       " net=\"6\" source=\"3\" target=\"4\"", 2},
      {"M 1 I 21 N 9 T 4 I 8 N 0 P 3 I 7 N 0 -1 -2 0 0 1 5 6",
       " net=\"10\" source=\"3\" target=\"2\"", 1},
      {"M 2 I 21 N 9 T 4 I 8 N 0 V 6 I 9 N 0 -1 -2 0 0 1 5 6",
       " net=\"1\" source=\"2\" target=\"3\"", 2},
      {"M 3 I 21 N 9 V 6 I 9 N 0 P 3 I 7 N 0 -1 -2 0 0 1 5 6",
       " net=\"1\" source=\"2\" target=\"3\"", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.secondLine);
    StartFreshFile();
    ASSERT_TRUE(ReadSection({"A {", kDescription, "skip", kDrawing,
                             c.secondLine, "}"}));
    const DOMElement* edge = edgeClassElement->getFirstElementChild();
    const std::string compact = Compact(edge);
    // Cut at the first ">", the text is the edge's start tag with its own attributes and nothing
    // of its children.
    EXPECT_EQ(compact.substr(0, compact.find('>')),
              std::string("<edge") + c.edgeAttributes);
    // The edge's own graphics element is its last child, after the two attribute elements.
    const DOMElement* graphics = edge->getLastElementChild();
    EXPECT_EQ(graphics->getChildElementCount(), c.drawings);
    // The first child is the Name attribute; its graphics element must hold one label for each
    // drawing.
    EXPECT_EQ(edge->getFirstElementChild()->getFirstElementChild()
                  ->getChildElementCount(),
              c.drawings);
    // The first drawing is still in front, so the second line added to it and did not replace it.
    EXPECT_EQ(Latin1(graphics->getFirstElementChild()->getAttribute(u"id")),
              "20");
  }
}

TEST_F(ArcSectionTest, SecondDrawingKeepsItsOwnValues) {
  // The drawing number 021, the offset -02 and the target drawing 09 must keep their zeros, as
  // they are copied as text, while net 007 goes through a number and becomes 8. The second drawing
  // announces 3 points but gets one: its coordinates "1 2 -5 7" are cut off at the minus sign,
  // which the pattern's last group does not take. The two lines with a double quote in them are
  // passed over.
  ASSERT_TRUE(ReadSection(
      {"A {", "x 01 0 [a] 3 4", "skip", kDrawing,
       "\"a quoted line\"", "text with \" inside",
       "M 2 I 021 N 007 T 4 I 8 N 0 V 6 I 09 N 0 -1 -02 5 5 3 1 2 -5 7",
       " }\t"}));
  // Index 7 is the closing line, which is recognised with a blank before and a tab after the
  // brace.
  EXPECT_EQ(lines_.GetCurrentLine(), 7u);
  EXPECT_EQ(
      Children(edgeClassElement),
      EdgeText(" net=\"1\" source=\"2\" target=\"3\"",
               "<graphics><graphic grparent=\"20\" net=\"1\" xoff=\"1\" "
               "yoff=\"2\"/><graphic grparent=\"021\" net=\"8\" xoff=\"-1\" "
               "yoff=\"-02\"/></graphics>",
               std::string("<graphics><graphic id=\"20\" net=\"1\" source=\"7\" "
                           "target=\"8\">") +
                   kDrawingPoints +
                   "</graphic><graphic id=\"021\" net=\"8\" source=\"8\" "
                   "state=\"8\" target=\"09\"><points count=\"3\">"
                   "<point x=\"1\" y=\"2\"/></points></graphic></graphics>",
               "01"));
  // Coarse node 6 already has the id 4 from the line of mode 2, though that line wrote it nowhere.
  EXPECT_EQ(EndpointId("V", 6), "4");
}

TEST_F(ArcSectionTest, SectionWithoutDrawingsHasBareAttributes) {
  ASSERT_TRUE(ReadSection({"A {", kDescription, "skip", "}"}));
  EXPECT_EQ(lines_.GetCurrentLine(), 3u);
  EXPECT_EQ(Children(edgeClassElement),
            EdgeText("", "<graphics/>", "<graphics/>"));
  // Place 3 gets the first free id, so a section without drawings takes none.
  EXPECT_EQ(EndpointId("P", 3), "2");
}

TEST_F(ArcSectionTest, DescriptionLines) {
  // The lines that fail each break one rule: the digits after the bracket go up to 3 and 4, some
  // text must precede the multiplicity, which has no sign, the brackets must not be empty, and a
  // number must stand between multiplicity and bracket. Text after the last digit does no harm.
  static const struct {
    const char* line;
    const char* multiplicity;  // nullptr: the line does not match
  } kCases[] = {
      {"x 1 0 [a] 0 0", "1"},
      {"x 01 0 [a] 3 4", "01"},
      {"some text 12 7 [b c] 2 1", "12"},
      {"x 1 0 [a] 0 0 trailing", "1"},
      {"x 1 0 [a] 4 0", nullptr},
      {"x 1 0 [a] 0 5", nullptr},
      {"1 0 [a] 0 0", nullptr},
      {"x -1 0 [a] 0 0", nullptr},
      {"x 1 0 [] 0 0", nullptr},
      {"x 1 [a] 0 0", nullptr},
      {"", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    StartFreshFile();
    const bool read = ReadSection({"A {", c.line, "skip", "}"});
    if (c.multiplicity == nullptr) {
      EXPECT_FALSE(read);
      // The cursor stays on the description line, and no edge has been appended at that point.
      EXPECT_EQ(lines_.GetCurrentLine(), 1u);
      EXPECT_EQ(edgeClassElement->getFirstChild(), nullptr);
      continue;
    }
    EXPECT_TRUE(read);
    EXPECT_EQ(Children(edgeClassElement),
              EdgeText("", "<graphics/>", "<graphics/>", c.multiplicity));
  }
}

TEST_F(ArcSectionTest, ResultCursorAndReasonOfEverySectionEnd) {
  static const std::string kUnclosed =
      "arc section opened in line 1 not closed before the end of the file";
  static const std::string kGraphics = "arc graphics line does not match";
  static const std::string kDescriptionUnmatched = "arc description line does not match";
  // A line with a double quote in it is passed over, which is why 'P {"1"' inside a section is
  // accepted and "P {1" fails it.
  static const struct {
    std::vector<std::string> lines;
    bool result;
    // Where the reader stops. With the opening and description lines alone, index 2 is skipped as
    // the line after the description, so the end is noticed at index 3; with the opening line
    // alone it is noticed at once, at index 1.
    size_t cursor;
    // Drawings in the document afterwards, also after a failure: those read before the failing
    // line stay. It is 0 too when no edge was appended.
    size_t drawings;
    std::string reason;  // empty for a section read
  } kCases[] = {
      {{"A {", kDescription, "skip", kDrawing, "}"}, true, 4, 1, ""},
      // Line k+2 is passed over whatever it holds.
      {{"A {", kDescription, kDrawing, "}"}, true, 3, 0, ""},
      {{"A {", kDescription, "}", kDrawing, "}"}, true, 4, 1, ""},
      {{"A {", kDescription, "}", "P {1", "x \"A\" 0 0 0 [a] 0"}, false, 3, 0, kGraphics},
      {{"A {", kDescription, "}", "P {\"1\"", "}"}, true, 4, 0, ""},
      {{"A {", kDescription, "skip", "\"quoted\"", kDrawing, "}"}, true, 5, 1, ""},
      {{"A {", kDescription, "skip", kDrawing, " }\t"}, true, 4, 1, ""},
      {{"A {", kDescription, "skip", kDrawing, "} x", "}"}, false, 4, 1, kGraphics},
      {{"A {", kDescription, "skip", "junk", kDrawing, "}"}, false, 3, 0, kGraphics},
      {{"A {", kDescription, "skip", "", "}"}, false, 3, 0, kGraphics},
      // Ends right after the count field: group 15 has nothing to take.
      {{"A {", kDescription, "skip",
        "M 0 I 20 N 0 P 3 I 7 N 0 T 4 I 8 N 0 1 2 0 0 2", "}"}, false, 3, 0, kGraphics},
      {{"A {", kDescription, "skip",
        "M 4 I 20 N 0 P 3 I 7 N 0 T 4 I 8 N 0 1 2 0 0 2 1 2", "}"}, false, 3, 0, kGraphics},
      {{"A {", kDescription, "skip",
        "M 0 I 20 N 0 X 3 I 7 N 0 T 4 I 8 N 0 1 2 0 0 2 1 2", "}"}, false, 3, 0, kGraphics},
      {{"A {"}, false, 1, 0, kUnclosed},
      {{"A {", "bad"}, false, 1, 0, kDescriptionUnmatched},
      // Not closed: the first sentinel line tested fails the section; one
      // in the place of the line after the description is passed over.
      {{"A {", kDescription}, false, 3, 0, kUnclosed},
      {{"A {", kDescription, "skip"}, false, 3, 0, kUnclosed},
      {{"A {", kDescription, "skip", kDrawing}, false, 4, 1, kUnclosed},
      {{"A {", kDescription, "skip", "\"quoted\""}, false, 4, 0, kUnclosed},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    StartFreshFile();
    EXPECT_EQ(ReadSection(c.lines), c.result);
    EXPECT_EQ(lines_.GetCurrentLine(), c.cursor);
    EXPECT_EQ(DrawingsOfFirstNode(edgeClassElement), c.drawings);
    EXPECT_EQ(failureReason, c.reason);
  }
}

TEST_F(ArcSectionTest, EndPointsNamedBeforeTheirSectionsKeepTheirIds) {
  // The arcs come first and name their nodes in the order place 3, coarse node 4, transition 5,
  // place 9, which therefore get 2, 3, 4 and 5. The sections of the first three follow and must
  // take over these ids.
  LoadLines({"A {", kDescription, "skip",
             "M 0 I 20 N 0 P 3 I 7 N 0 V 4 I 8 N 0 1 2 0 0 0 0", "}",
             "A {", kDescription, "skip",
             "M 0 I 21 N 0 T 5 I 9 N 0 P 9 I 1 N 0 1 2 0 0 0 0", "}",
             "P {3", "x \"P3\" 0 0 0 [a] 0", "M 0 I 7 N 0 0 0 0 0 0 0", "}",
             "V {4", "x \"Sub\" 0 T", "M 0 I 8 N 0 0 0 0 0", "}",
             "T {5", "x \"T5\" 0 0 [a] 0 0", "M 0 I 9 N 0 0 0 0 0 0 0 0", "}"});
  ASSERT_TRUE(ReadArcSection(lines_));
  // Each reader expects the cursor on the opening line of its section; the sections here open at
  // indices 0, 5, 10, 14 and 18.
  lines_.GoToLine(5);
  ASSERT_TRUE(ReadArcSection(lines_));
  lines_.GoToLine(10);
  ASSERT_TRUE(ReadPlaceSection(lines_, "3"));
  lines_.GoToLine(14);
  ASSERT_TRUE(ReadCoarseSection(lines_, "4"));
  lines_.GoToLine(18);
  ASSERT_TRUE(ReadTransitionSection(lines_, "5"));
  // The last line of the list, the "}" of the transition's section.
  EXPECT_EQ(lines_.GetCurrentLine(), 21u);

  const DOMElement* first = edgeClassElement->getFirstElementChild();
  const DOMElement* second = first->getNextElementSibling();
  EXPECT_EQ(Latin1(first->getAttribute(u"source")), "2");
  EXPECT_EQ(Latin1(first->getAttribute(u"target")), "3");
  EXPECT_EQ(Latin1(second->getAttribute(u"source")), "4");
  // Place 9 has no section: its id is carried by no node.
  EXPECT_EQ(Latin1(second->getAttribute(u"target")), "5");
  EXPECT_EQ(Latin1(placeClassElement->getFirstElementChild()->getAttribute(u"id")),
            "2");
  // This coarse section is put among the coarse transitions, but its id comes from the one table
  // for coarse nodes that the arc used.
  EXPECT_EQ(Latin1(coarseTransitionClassElement->getFirstElementChild()
                       ->getAttribute(u"id")),
            "3");
  EXPECT_EQ(Latin1(transitionClassElement->getFirstElementChild()
                       ->getAttribute(u"id")),
            "4");
  // Naming place 9 in an arc reserved an id without creating a node.
  EXPECT_EQ(placeClassElement->getChildElementCount(), 1u);
  // The three node sections used no further ids, so 6 is the next one.
  EXPECT_EQ(EndpointId("P", 10), "6");
}

}  // namespace
