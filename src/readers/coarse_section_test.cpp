/*
 * Runs ReadCoarseSection on short lists of lines and compares the nodes it builds as text,
 * together with its result, the cursor and the failure reason. Cursor values count from 0, so the
 * opening line is 0 and the description 1, while the line number in a failure reason counts from
 * 1. The first id drawn after StartFreshFile is 2, which the expected nodes rely on.
 */
#include "readers/coarse_section.h"

#include <string>
#include <vector>

#include "document/net_document.h"
#include "document/node_registry.h"
#include "readers/read_failure.h"
#include "support/document_fixture.h"

using namespace xercesc;

namespace {

const char kDescription[] = "x \"Sub\" 0 P";

class CoarseSectionTest : public DocumentFixture {
 protected:
  // The argument is passed on its own and not taken from the opening line, so the text after "V {"
  // in lines has no effect on the id.
  bool ReadSection(const std::vector<std::string>& lines,
                   const wxString& argument = "4") {
    LoadLines(lines);
    return ReadCoarseSection(lines_, argument);
  }

  // Shows both kinds side by side, so a node put under the wrong class element fails the
  // comparison too.
  static std::string CoarseNodes() {
    return "P:" + Children(coarsePlaceClassElement) +
           " T:" + Children(coarseTransitionClassElement);
  }
};

TEST_F(CoarseSectionTest, DescriptionLines) {
  static const struct {
    const char* line;
    const char* nodes;  // nullptr: the line does not match
  } kCases[] = {
      {"x \"Sub\" 0 P",
       "P:<node coarse=\"1\" id=\"2\"><attribute name=\"Name\"><![CDATA[Sub]]>"
       "<graphics/></attribute><graphics/></node> T:"},
      {"two words \"a b\" 007 T",
       "P: T:<node coarse=\"8\" id=\"2\"><attribute name=\"Name\"><![CDATA[a b]]>"
       "<graphics/></attribute><graphics/></node>"},
      {"x \"\" 2147483647 P",
       "P:<node coarse=\"2147483648\" id=\"2\"><attribute name=\"Name\">"
       "<![CDATA[]]><graphics/></attribute><graphics/></node> T:"},
      {"x \"\\\"q\\\" caf\xe9\" 1 T",  // no escape is undone
       "P: T:<node coarse=\"2\" id=\"2\"><attribute name=\"Name\">"
       "<![CDATA[\\\"q\\\" caf\xe9]]><graphics/></attribute><graphics/></node>"},
      {"x \"Sub\" 0 Q", nullptr},
      {"x \"Sub\" 0 p", nullptr},
      {"x \"Sub\" -1 P", nullptr},
      {"\"Sub\" 0 P", nullptr},
      {"x Sub 0 P", nullptr},
      {"x \"S\x01ub\" 0 P", nullptr},
      {"x \"S\x0c\" 0 T", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    // Without the reset the ids and nodes of the case before would carry over into this one.
    StartFreshFile();
    const bool read = ReadSection({"V {4", c.line, "}", "V {5", kDescription, "}"});
    if (c.nodes == nullptr) {
      EXPECT_FALSE(read);
      EXPECT_EQ(lines_.GetCurrentLine(), 1u);
      EXPECT_EQ(CoarseNodes(), "P: T:");
      // The failed section has drawn the id of its number all the same.
      lines_.GoToLine(3);
      ASSERT_TRUE(ReadCoarseSection(lines_, "5"));
      // Number 4 took id 2 before its description failed, so the new number 5 gets 3.
      EXPECT_EQ(Latin1(coarsePlaceClassElement->getFirstElementChild()
                           ->getAttribute(u"id")),
                "3");
      continue;
    }
    EXPECT_TRUE(read);
    EXPECT_EQ(lines_.GetCurrentLine(), 2u);
    EXPECT_EQ(CoarseNodes(), c.nodes);
  }
}

TEST_F(CoarseSectionTest, EveryDrawingAddsAGraphicAndANameLabel) {
  // The quoted line between the drawings is passed over, and the last line closes the section
  // although white space surrounds its brace.
  ASSERT_TRUE(ReadSection({"V {4", kDescription,
                           "  M 0 I 12 N 0 100 -50 5 -7",
                           "\"quoted text\"",
                           "M 0 I 007 N 2 -0 0010 0 -0 trailing fields",
                           "\t} "}));
  EXPECT_EQ(lines_.GetCurrentLine(), 5u);
  // Net numbers go up by one, 0 to 1 and 2 to 3, and the node keeps the last; graphic numbers,
  // positions and offsets stay as written, 007 and -0 included.
  EXPECT_EQ(CoarseNodes(),
            "P:<node coarse=\"1\" id=\"2\" net=\"3\">"
            "<attribute name=\"Name\"><![CDATA[Sub]]><graphics>"
            "<graphic grparent=\"12\" net=\"1\" xoff=\"5\" yoff=\"-7\"/>"
            "<graphic grparent=\"007\" net=\"3\" xoff=\"0\" yoff=\"-0\"/>"
            "</graphics></attribute><graphics>"
            "<graphic id=\"12\" net=\"1\" state=\"16\" x=\"100\" y=\"-50\"/>"
            "<graphic id=\"007\" net=\"3\" state=\"16\" x=\"-0\" y=\"0010\"/>"
            "</graphics></node> T:");
}

TEST_F(CoarseSectionTest, ResultCursorAndReasonOfEverySectionEnd) {
  static const std::string kUnclosed =
      "coarse section opened in line 1 not closed before the end of the file";
  static const std::string kGraphics = "coarse graphics line does not match";
  // A body line without a double quote has to be a mode 0 drawing or the closing brace. So an M 1
  // line fails on its own but passes with "x" behind it, adding no drawing. Control characters
  // fail the section in the name, not in a quoted body line.
  static const struct {
    std::vector<std::string> lines;
    bool result;
    size_t cursor;
    size_t drawings;
    std::string reason;  // empty for a section read
  } kCases[] = {
      {{"V {4", kDescription, "}"}, true, 2, 0, ""},
      {{"V {4", kDescription, "M 0 I 1 N 0 1 2 3 4", " }\t"}, true, 3, 1, ""},
      {{"V {4", kDescription, "M 1 I 1 N 0 1 2 3 4", "}"}, false, 2, 0, kGraphics},
      {{"V {4", kDescription, "M 2 I 1 N 0 1 2 3 4", "}"}, false, 2, 0, kGraphics},
      {{"V {4", kDescription, "M 1 I 1 N 0 1 2 3 4 \"x\"", "}"}, true, 3, 0, ""},
      {{"V {4", kDescription, "M 0 I 1 N 0 1 2 3", "}"}, false, 2, 0, kGraphics},
      {{"V {4", kDescription, "say \"hello\"", "}"}, true, 3, 0, ""},
      {{"V {4", kDescription, "} x", "}"}, false, 2, 0, kGraphics},
      {{"V {4", kDescription, "", "}"}, false, 2, 0, kGraphics},
      {{"V {4", kDescription, "junk \x01 \"q\"", "}"}, true, 3, 0, ""},
      {{"V {4"}, false, 1, 0, kUnclosed},
      {{"V {4", "x \"Sub\" 0 X"}, false, 1, 0, "coarse description line does not match"},
      {{"V {4", "x \"S\x0c\x01\" 0 T", "}"}, false, 1, 0,
       "control character U+000C in a coarse name"},
      {{"V {4", kDescription}, false, 2, 0, kUnclosed},
      {{"V {4", kDescription, "M 0 I 1 N 0 1 2 3 4"}, false, 3, 1, kUnclosed},
      {{"V {4", kDescription, "\"only quoted lines\""}, false, 3, 0, kUnclosed},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    StartFreshFile();
    EXPECT_EQ(ReadSection(c.lines), c.result);
    EXPECT_EQ(lines_.GetCurrentLine(), c.cursor);
    // Drawings read before a failure stay in the document: the unclosed section with one M 0 line
    // still counts 1.
    EXPECT_EQ(DrawingsOfFirstNode(coarsePlaceClassElement), c.drawings);
    EXPECT_EQ(failureReason, c.reason);
  }
}

TEST_F(CoarseSectionTest, EverySectionMakesANodeWithTheIdOfItsNumber) {
  // Text that is not wholly a number, the empty one included, counts as -1, and -1 gets an id like
  // the other numbers here.
  static const struct {
    const char* argument;
    int32_t number;
  } kCases[] = {
      {"4", 4}, {"007", 7}, {"-3", -3}, {"4 x", -1}, {"4 ", -1}, {"", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argument);
    StartFreshFile();
    LoadLines({"V {", kDescription, "}", "V {", "x \"Other\" 5 T", "}"});
    ASSERT_TRUE(ReadCoarseSection(lines_, c.argument));
    lines_.GoToLine(3);
    ASSERT_TRUE(ReadCoarseSection(lines_, c.argument));
    // Asking again for the same number must give 2; had the argument been read as another number,
    // this call would draw a new id.
    EXPECT_EQ(GetCoarseId(c.number), 2);
    EXPECT_EQ(CoarseNodes(),
              "P:<node coarse=\"1\" id=\"2\"><attribute name=\"Name\">"
              "<![CDATA[Sub]]><graphics/></attribute><graphics/></node>"
              " T:<node coarse=\"6\" id=\"2\"><attribute name=\"Name\">"
              "<![CDATA[Other]]><graphics/></attribute><graphics/></node>");
  }
}

}  // namespace
