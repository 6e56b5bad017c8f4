/*
 * Builds pages from rows made by hand, reads the markup back as a list of elements and compares
 * what the cells, links and paragraphs hold. The fixture renders a page into memory, and BodyCells
 * sorts the elements of the table's body into rows of cell texts, which the tests index by the
 * columns of Cell. Each test first requires the page to be well-formed XML, since the reading of
 * its elements builds on that. Cells follow the page's order, failures first, so an index into
 * them need not be the index of the row given.
 */
#include "report/report_page.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xercesc/framework/MemBufFormatTarget.hpp>

#include "document/xml_engine.h"
#include "support/program_runner.h"
#include "support/svg_elements.h"

namespace {

std::string Trimmed(const std::string& text) {
  // A text of nothing but spaces and line ends has no start, and substr would throw
  // std::out_of_range for npos, so it becomes the empty text here.
  const size_t start = text.find_first_not_of(" \n");
  if (start == std::string::npos) return std::string();
  return text.substr(start, text.find_last_not_of(" \n") + 1 - start);
}

class ReportPageTest : public ::testing::Test {
 protected:
  // InitXmlEngine is called only while domImplementation is null, so a test that finds the engine
  // ready does not start it again.
  void SetUp() override { ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText; }

  static std::string Page(const RunSummary& summary, const std::vector<ReportRow>& rows,
                          std::u16string_view commonDirectory = u"") {
    xercesc::MemBufFormatTarget target;
    WriteReportPage(summary, commonDirectory, rows, target);
    // The length comes from getLen, so the copy does not depend on a closing zero byte. It is made
    // before target, which owns the buffer, goes out of scope.
    return std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
  }

  static ReportRow Row(const std::u16string& input, const std::u16string& status, bool failed) {
    ReportRow row;
    row.input = input;
    row.status = status;
    row.failed = failed;
    return row;
  }

  // The texts of the cells of each row of the table's body.
  static std::vector<std::vector<std::string>> BodyCells(const std::vector<SvgElement>& page) {
    std::vector<std::vector<std::string>> rows;
    // Elements before tbody are passed over. The flag is not reset, so cells are gathered up to
    // the end of the page. A td goes into the row opened last, so a tr must come before it.
    bool inBody = false;
    for (const SvgElement& element : page) {
      if (element.tag == "tbody") inBody = true;
      if (!inBody) continue;
      if (element.tag == "tr") rows.emplace_back();
      if (element.tag == "td") rows.back().push_back(Trimmed(element.text));
    }
    return rows;
  }
};

// The columns of a row, in order.
enum Cell { kFile, kStatus, kLine, kReason, kPlaces, kTransitions, kCoarse, kArcs, kComments,
            kInputBytes, kDocumentBytes, kSeconds, kDocument, kPicture };

TEST_F(ReportPageTest, FailuresComeFirstAndEachRowSaysWhatBecameOfItsFile) {
  RunSummary summary;
  summary.files = 4;
  summary.byStatus[static_cast<size_t>(FileStatus::kWritten)] = 2;
  summary.byStatus[static_cast<size_t>(FileStatus::kFailed)] = 2;
  summary.seconds = 1.25;
  // Failed and written rows alternate, so that a grouping that keeps the given order can be told
  // from a reversal or a sort by name.
  std::vector<ReportRow> rows = {Row(u"a.nek", u"written", false),
                                 Row(u"b.nek", u"failed", true),
                                 Row(u"c.nek", u"written", false),
                                 Row(u"d.nek", u"failed", true)};
  rows[0].held = HeldElements{3, 2, 1, 4, 5};
  rows[0].inputBytes = 700;
  rows[0].documentBytes = 9000;
  rows[0].seconds = 0.0126;
  rows[0].document = u"a.nek.tvnek";
  rows[0].pictureLink = "a.nek.svg";
  rows[1].line = 14;
  rows[1].reason = u"arc graphics line does not match";
  // A size of 0 is a value, while rows[3] leaves inputBytes without one: the page must show "0"
  // for the first and an empty cell for the second.
  rows[1].inputBytes = 0;

  const std::string page = Page(summary, rows);
  ASSERT_EQ(XmlWellFormednessError(page), "");
  const std::vector<SvgElement> elements = SvgElements(page);
  const std::vector<std::vector<std::string>> cells = BodyCells(elements);
  ASSERT_EQ(cells.size(), 4u);
  std::vector<std::string> order;
  for (const std::vector<std::string>& row : cells) {
    ASSERT_EQ(row.size(), 14u);
    order.push_back(row[kFile]);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"b.nek", "d.nek", "a.nek", "c.nek"}));

  // In the page's order cells[0] is rows[1], cells[1] is rows[3] and cells[2] is rows[0].
  const std::vector<std::string> failed = cells[0];
  EXPECT_EQ(failed[kStatus], "failed");
  EXPECT_EQ(failed[kLine], "14");
  EXPECT_EQ(failed[kReason], "arc graphics line does not match");
  EXPECT_EQ(failed[kPlaces], "") << "a file that failed holds nothing";
  EXPECT_EQ(failed[kInputBytes], "0") << "an empty pipe still was read";
  EXPECT_EQ(failed[kDocumentBytes], "");
  EXPECT_EQ(cells[1][kInputBytes], "") << "a file not opened has no size";

  const std::vector<std::string> written = cells[2];
  // The slice runs from kPlaces, 4, up to but not including kDocument, 12: the five counts of
  // held, the two sizes and the seconds, of which 0.0126 is rounded to "0.013".
  EXPECT_EQ(std::vector<std::string>(written.begin() + kPlaces, written.begin() + kDocument),
            (std::vector<std::string>{"3", "2", "1", "4", "5", "700", "9000", "0.013"}));
  EXPECT_EQ(written[kLine], "");
  EXPECT_EQ(written[kDocument], "a.nek.tvnek");

  std::vector<SvgElement> links;
  for (const SvgElement& link : SvgElementsTagged(elements, "a"))
    if (link.attributes.count("class") != 0) links.push_back(link);
  ASSERT_EQ(links.size(), 1u) << "only the file with a picture links one";
  EXPECT_EQ(links[0].attributes.at("href"), "a.nek.svg");
  EXPECT_EQ(links[0].attributes.at("class"), "picture");
  EXPECT_TRUE(SvgElementsTagged(elements, "img").empty()) << "the script makes the images";

  const std::vector<SvgElement> paragraphs = SvgElementsTagged(elements, "p");
  ASSERT_FALSE(paragraphs.empty());
  EXPECT_EQ(paragraphs[0].text,
            "4 files: 2 written, 2 failed, 0 up to date, 0 checked, in 1.250 s.");
  EXPECT_EQ(page.find("ended by"), std::string::npos);
}

// What a file is named and why it failed are text: markup characters, the
// end of a CDATA section and letters beyond ASCII read back as they were.
TEST_F(ReportPageTest, TextsReadBackAsTheyWereGiven) {
  const std::u16string name = u"<net> & ]]> \u00DCber \u00E9t\u00E9 \"'.nek";
  ReportRow row = Row(name, u"failed", true);
  row.reason = u"control character U+0001 in a place name <&>";
  row.document = name + u".tvnek";
  row.pictureLink = "%3Cnet%3E.nek.svg";
  RunSummary summary;
  summary.endedBy = u"The run was ended by signal 15 (Terminated): only the files that had "
                    u"ended are listed.";
  const std::string page = Page(summary, {row});
  ASSERT_EQ(XmlWellFormednessError(page), "");
  const std::vector<SvgElement> elements = SvgElements(page);
  const std::vector<std::vector<std::string>> cells = BodyCells(elements);
  ASSERT_EQ(cells.size(), 1u);
  // The literal is broken after \x9C because a hex escape takes in all the hex digits that follow
  // it: the b and e of "ber" would become part of it.
  const std::string utf8Name = "<net> & ]]> \xC3\x9C" "ber \xC3\xA9t\xC3\xA9 \"'.nek";
  EXPECT_EQ(cells[0][kFile], utf8Name);
  EXPECT_EQ(cells[0][kReason], "control character U+0001 in a place name <&>");
  EXPECT_EQ(cells[0][kDocument], utf8Name + ".tvnek");
  bool ended = false;
  for (const SvgElement& paragraph : SvgElementsTagged(elements, "p"))
    ended = ended || paragraph.text.find("ended by signal 15") != std::string::npos;
  EXPECT_TRUE(ended);
  EXPECT_NE(page.find("<meta charset=\"utf-8\"/>"), std::string::npos);
}

// The panel counts the failures by their exact reason, most first, each
// linking the first row of its reason, which names it; the line that
// failed is shown with its reason; the paths' directory is named once;
// what the rows hold is added up.
TEST_F(ReportPageTest, ReasonsAreCountedTheFailedLineShownAndTheHeldElementsAddedUp) {
  std::vector<ReportRow> rows = {Row(u"a.nek", u"failed", true), Row(u"b.nek", u"written", false),
                                 Row(u"c.nek", u"failed", true), Row(u"d.nek", u"failed", true),
                                 Row(u"e.nek", u"written", false)};
  // Cause and reason differ here: the panel must count by "Permission denied" alone, while the
  // cell shows the longer reason with the document's path.
  rows[0].cause = u"Permission denied";
  rows[0].reason = u"out/a.nek.tvnek: Permission denied";
  rows[0].inputLink = "../a.nek";
  rows[2].cause = u"arc graphics line does not match";
  rows[2].reason = rows[2].cause;
  rows[2].line = 12;
  // The backslash and the x01 after it are four plain characters of the text and must come back as
  // such. The last letter takes two char16_t units but four bytes in UTF-8.
  rows[2].lineText = u"M 0 I 3 <x> \\x01 \U0001F600";
  rows[3].cause = u"arc graphics line does not match";
  rows[3].reason = rows[3].cause;
  rows[1].held = HeldElements{3, 2, 1, 4, 5};
  rows[4].held = HeldElements{10, 20, 30, 40, 50};
  const std::string page = Page(RunSummary(), rows, u"/srv/\u00DCber/");
  ASSERT_EQ(XmlWellFormednessError(page), "");
  const std::vector<SvgElement> elements = SvgElements(page);

  std::vector<std::vector<std::string>> panel;
  std::vector<std::string> rowIds;
  for (const SvgElement& element : elements) {
    if (element.tag == "a" && element.attributes.count("data-reason") != 0)
      panel.push_back({element.attributes.at("data-reason"), element.text,
                       element.attributes.at("href")});
    // The count is added to the link read last, so this relies on the count's span coming after
    // its link in the page.
    if (element.tag == "span" && element.attributes.count("class") != 0 &&
        element.attributes.at("class") == "count")
      panel.back().push_back(element.text);
    if (element.tag == "tr" && element.attributes.count("id") != 0)
      rowIds.push_back(element.attributes.at("id") + " " + element.attributes.at("data-reason"));
  }
  // The anchors number the rows of the page, not those given: c.nek is rows[2] but the second
  // failed file, so it is row-1. Its cause comes first in the panel with two files against one.
  // d.nek shares that cause and has no anchor.
  EXPECT_EQ(panel, (std::vector<std::vector<std::string>>{
                       {"arc graphics line does not match", "arc graphics line does not match",
                        "#row-1", "(2 files)"},
                       {"Permission denied", "Permission denied", "#row-0", "(1 file)"}}));
  EXPECT_EQ(rowIds, (std::vector<std::string>{"row-0 Permission denied",
                                              "row-1 arc graphics line does not match"}));

  const std::vector<std::vector<std::string>> cells = BodyCells(elements);
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0][kReason], "out/a.nek.tvnek: Permission denied");
  EXPECT_EQ(cells[0][kFile], "a.nek");
  // A bar after each text lets one comparison check both the order and the number of the code
  // elements: d.nek has no lineText and must add none.
  std::string lineText;
  for (const SvgElement& code : SvgElementsTagged(elements, "code")) lineText += code.text + "|";
  EXPECT_EQ(lineText, "/srv/\xC3\x9C" "ber/|M 0 I 3 <x> \\x01 \xF0\x9F\x98\x80|")
      << "the directory, then the line's text, as given";
  EXPECT_NE(cells[1][kReason].find("line 12:"), std::string::npos);
  EXPECT_EQ(cells[2][kReason], "arc graphics line does not match") << "no line text, none shown";

  std::vector<std::string> totals;
  // The totals are told from other spans by having no attributes and no character but digits,
  // which leaves out the words before the directory and the spans with an id or a class.
  for (const SvgElement& element : elements)
    if (element.tag == "span" && element.attributes.empty() && element.text.find_first_not_of(
                                                                   "0123456789") == std::string::npos)
      totals.push_back(element.text);
  // The sums over b.nek and e.nek, column by column: 3+10, 2+20, 1+30, 4+40 and 5+50. The failed
  // rows have no held and add nothing.
  EXPECT_EQ(totals, (std::vector<std::string>{"13", "22", "31", "44", "55"}));
  const std::vector<SvgElement> inputLinks = SvgElementsTagged(elements, "a");
  bool linked = false;
  for (const SvgElement& link : inputLinks)
    linked = linked || (link.attributes.at("href") == "../a.nek" && link.text == "a.nek");
  EXPECT_TRUE(linked) << "the input is a link";
}

TEST_F(ReportPageTest, AnEmptyRunHasAnEmptyTable) {
  const std::string page = Page(RunSummary(), {});
  ASSERT_EQ(XmlWellFormednessError(page), "");
  EXPECT_TRUE(BodyCells(SvgElements(page)).empty());
  // The 16 characters are the 15 of the doctype and its line end: nothing may come before them.
  EXPECT_EQ(page.compare(0, 16, "<!DOCTYPE html>\n"), 0);
}

}  // namespace
