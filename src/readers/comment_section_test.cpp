/*
 * Feeds ReadCommentSection short lists of lines and checks the node it builds, the cleaned text,
 * the cursor and the failure reason. Cursor values count from 0, the line in a failure reason from
 * 1. After StartFreshFile the counter stands at 2, and a comment's id is the counter value plus
 * 50000, so the first comment of a case is 50002. Asking GetPlaceId for a new number afterwards
 * shows how many values were drawn.
 */
#include "readers/comment_section.h"

#include <string>
#include <vector>

#include "document/net_document.h"
#include "document/node_registry.h"
#include "readers/read_failure.h"
#include "support/document_fixture.h"

using namespace xercesc;

namespace {

const char kDescription[] = "x N 0 120 45";

class CommentSectionTest : public DocumentFixture {
 protected:
  bool ReadSection(const std::vector<std::string>& lines) {
    LoadLines(lines);
    return ReadCommentSection(lines_);
  }

  // The text of the only comment node's "Comment" attribute.
  static std::string CommentText() {
    const DOMElement* node = commentClassElement->getFirstElementChild();
    // The graphics beside the CDATA hold no text, so the text content is the comment alone; "<no
    // node>" tells a missing node from an empty comment.
    return node == nullptr ? "<no node>"
                           : Latin1(node->getFirstElementChild()->getTextContent());
  }
};

TEST_F(CommentSectionTest, NodeWithItsPlacementAndTheTextAfterItsLabel) {
  // The text after the opening brace plays no part, since the reader starts with the line after
  // the cursor.
  ASSERT_TRUE(ReadSection({"C {anything", kDescription, "    \"text\"", "}"}));
  EXPECT_EQ(lines_.GetCurrentLine(), 3u);
  // Both graphics carry the one id drawn, as id in the node's graphic and as grparent in the
  // label's.
  EXPECT_EQ(Children(commentClassElement),
            "<node net=\"1\"><attribute name=\"Comment\"><graphics>"
            "<graphic grparent=\"50002\" net=\"1\"/></graphics>"
            "<![CDATA[\n\rtext]]></attribute><graphics>"
            "<graphic id=\"50002\" net=\"1\" x=\"120\" y=\"45\"/>"
            "</graphics></node>");
}

TEST_F(CommentSectionTest, EveryCommentDrawsTheNextCounterValue) {
  static const struct {
    const char* description;
    const char* node;
  } kCases[] = {
      {"x N 0 120 45",
       "<node net=\"1\"><attribute name=\"Comment\"><graphics>"
       "<graphic grparent=\"50002\" net=\"1\"/></graphics><![CDATA[]]>"
       "</attribute><graphics>"
       "<graphic id=\"50002\" net=\"1\" x=\"120\" y=\"45\"/></graphics></node>"},
      {"some text N 007 0010 00",
       "<node net=\"8\"><attribute name=\"Comment\"><graphics>"
       "<graphic grparent=\"50003\" net=\"8\"/></graphics><![CDATA[]]>"
       "</attribute><graphics>"
       "<graphic id=\"50003\" net=\"8\" x=\"0010\" y=\"00\"/></graphics></node>"},
      {"x N 2147483647 1 2 trailing",
       "<node net=\"2147483648\"><attribute name=\"Comment\"><graphics>"
       "<graphic grparent=\"50004\" net=\"2147483648\"/></graphics><![CDATA[]]>"
       "</attribute><graphics>"
       "<graphic id=\"50004\" net=\"2147483648\" x=\"1\" y=\"2\"/></graphics>"
       "</node>"},
  };
  std::string nodes;
  size_t line = 0;
  std::vector<std::string> lines;
  // The sections share one file with no reset between them, so that the ids run on: 50002, 50003,
  // 50004.
  for (const auto& c : kCases) {
    lines.insert(lines.end(), {"C {", c.description, "}"});
    nodes += c.node;
  }
  LoadLines(lines);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.description);
    lines_.GoToLine(line);
    EXPECT_TRUE(ReadCommentSection(lines_));
    // A section takes three lines, so the next one opens three further on and this one's brace is
    // the line before that.
    line += 3;
    EXPECT_EQ(lines_.GetCurrentLine(), line - 1);
  }
  EXPECT_EQ(Children(commentClassElement), nodes);
  // The comments took values of the counter and no node number.
  EXPECT_EQ(GetPlaceId(1), 5);
  // The three comments used 2, 3 and 4. Places, transitions and coarse nodes are numbered apart
  // but draw from one counter, so number 1 gets a different id in each kind.
  EXPECT_EQ(GetTransitionId(1), 6);
  EXPECT_EQ(GetCoarseId(1), 7);
}

TEST_F(CommentSectionTest, TextLinesAreCleanedAndJoined) {
  // One run of four blanks goes per line, the first, and then one quote at each end. Eight blanks
  // before "x" leave four, which shield the opening quote. A brace with a blank beside it is text,
  // and an empty line adds just the separator.
  static const struct {
    std::vector<std::string> lines;
    const char* text;
  } kCases[] = {
      {{}, ""},
      {{"    \"text\""}, "\n\rtext"},
      {{"    \"first\"", "    \"second\""}, "\n\rfirst\n\rsecond"},
      {{"        \"x\""}, "\n\r    \"x"},
      {{"a    b"}, "\n\rab"},
      {{"a        b"}, "\n\ra    b"},
      {{"a    b    c"}, "\n\rab    c"},
      {{"   \"three\""}, "\n\r   \"three"},
      {{""}, "\n\r"},
      {{"\""}, "\n\r"},
      {{"\"\""}, "\n\r"},
      {{"    \"\""}, "\n\r"},
      {{" }"}, "\n\r }"},
      {{"} "}, "\n\r} "},
      {{"\"say \\\"hi\\\" now\""}, "\n\rsay \\\"hi\\\" now"},
      {{"a\\\\b \\n"}, "\n\ra\\\\b \\n"},
      {{"\ttabbed  \t "}, "\n\r\ttabbed  \t "},
      {{"caf\xe9 \xa0\xff"}, "\n\rcaf\xe9 \xa0\xff"},
      {{"a]]>b"}, "\n\ra]]>b"},
      {{"one", "", "two"}, "\n\rone\n\r\n\rtwo"},
      {{"#leer "}, "\n\r#leer "},  // only the appended lines end a section
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    StartFreshFile();
    std::vector<std::string> lines = {"C {", kDescription};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.push_back("}");
    ASSERT_TRUE(ReadSection(lines));
    // The brace was added last, so its index is the size less one.
    EXPECT_EQ(lines_.GetCurrentLine(), lines.size() - 1);
    EXPECT_EQ(CommentText(), c.text);
  }
}

TEST_F(CommentSectionTest, ResultCursorAndReasonOfEverySectionEnd) {
  static const std::string kUnclosed =
      "comment section opened in line 1 not closed before the end of the file";
  static const std::string kUnmatched = "comment description line does not match";
  // A failed or absent description draws no id, while a section that fails in its text has already
  // drawn one. U+007F and the tab pass in the last case, as XML 1.0 allows both.
  static const struct {
    std::vector<std::string> lines;
    bool result;
    size_t cursor;
    int drawnIds;
    std::string reason;  // empty for a section read
  } kCases[] = {
      {{"C {", kDescription, "}"}, true, 2, 1, ""},
      {{"C {", "x N 0 -120 45", "}"}, false, 1, 0, kUnmatched},
      {{"C {", "x N 0 120 -45", "}"}, false, 1, 0, kUnmatched},
      {{"C {", "N 0 120 45", "}"}, false, 1, 0, kUnmatched},
      {{"C {", "x N 0 120", "}"}, false, 1, 0, kUnmatched},
      {{"C {", "x n 0 120 45", "}"}, false, 1, 0, kUnmatched},
      {{"C {", "x N 0  120 45", "}"}, false, 1, 0, kUnmatched},
      {{"C {"}, false, 1, 0, kUnclosed},
      // Not closed: the first sentinel line fails the section.
      {{"C {", kDescription}, false, 2, 1, kUnclosed},
      {{"C {", kDescription, "text", "more text"}, false, 4, 1, kUnclosed},
      {{"C {", kDescription, "text", "} "}, false, 4, 1, kUnclosed},
      {{"C {", kDescription, "ok", "bad \x01 text", "}"}, false, 3, 1,
       "control character U+0001 in a comment text"},
      {{"C {", kDescription, "\x0b", "}"}, false, 2, 1,
       "control character U+000B in a comment text"},
      {{"C {", kDescription, "form \x0c feed", "}"}, false, 2, 1,
       "control character U+000C in a comment text"},
      {{"C {", kDescription, "\x1f", "}"}, false, 2, 1,
       "control character U+001F in a comment text"},
      {{"C {", kDescription, "\x7f \t", "}"}, true, 3, 1, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    StartFreshFile();
    EXPECT_EQ(ReadSection(c.lines), c.result);
    EXPECT_EQ(lines_.GetCurrentLine(), c.cursor);
    // Place 1 is new in each case, so its id is the next counter value: 2 with nothing drawn, 3
    // after one comment.
    EXPECT_EQ(GetPlaceId(1), 2 + c.drawnIds);
    EXPECT_EQ(failureReason, c.reason);
    if (c.drawnIds == 0) {
      EXPECT_EQ(commentClassElement->getFirstChild(), nullptr);
    }
  }
}

}  // namespace
