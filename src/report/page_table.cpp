/*
 * Writes the table of files, a row for each file in the page's order, and the sentence of totals.
 * Heads, widths and cells are tied together by position alone: kColumns, the cells that Row writes
 * and the column numbers in the page's script must change together. Row numbers come from the
 * position in ordered, the same that CauseCounts gave its causes, so the panel's links meet their
 * rows. The ids, classes and data attributes written here are what the script searches, filters
 * and sorts by.
 */
#include "report/page_table.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "report/page_numbers.h"

namespace {

// A column's head and its width, in ems of the table's text, none for
// the columns of paths and reasons, which share what is left: the table
// is laid out by these alone, so no cell widens it. Each is as wide as its
// head's longest word or its widest number.
struct Column {
  const char16_t* head;
  // Set on the head as the class "number", by which the script chooses to sort the column by value
  // and not as text.
  bool number;
  const char16_t* width;
};

// In the order in which Row writes its cells. Places must stay at index 4, with the other held
// counts right after it, since the script adds up the columns from there.
const Column kColumns[] = {
    {u"File", false, nullptr},           {u"Status", false, u"5.2em"},
    {u"Line", true, u"3.4em"},           {u"Reason", false, nullptr},
    {u"Places", true, u"4em"},           {u"Transitions", true, u"5.8em"},
    {u"Coarse nodes", true, u"4em"},     {u"Arcs", true, u"4em"},
    {u"Comments", true, u"5.4em"},       {u"Input bytes", true, u"5em"},
    {u"Document bytes", true, u"5.4em"}, {u"Seconds", true, u"4.2em"},
    {u"Document", false, nullptr},       {u"Picture", false, u"8em"},
};

// What the files shown hold in all, in the order of their columns.
uint64_t HeldElements::*const kHeldCounts[] = {
    &HeldElements::places, &HeldElements::transitions, &HeldElements::coarseNodes,
    &HeldElements::arcs, &HeldElements::comments};
// One for each entry of kHeldCounts, at the same index, with the punctuation that joins the
// numbers into a sentence.
const char16_t* const kHeldWords[] = {u" places, ", u" transitions, ", u" coarse nodes, ",
                                      u" arcs and ", u" comments."};


// A cell of text, a link to link unless that is empty; the text of the
// cell begins with the link's.
void LinkCell(MarkupWriter& writer, std::u16string_view text, const std::string& link) {
  writer.Start(u"td");
  if (link.empty()) {
    writer.EndWithText(u"td", text);
    return;
  }
  writer.Markup(u">");
  writer.Start(u"a").TextAttribute(u"href", Ascii(link)).EndWithText(u"a", text);
  writer.Close(u"td");
}

// No value gives an empty cell, which keeps "not known" apart from a count of 0.
void NumberCell(MarkupWriter& writer, const std::optional<uint64_t>& value) {
  writer.Start(u"td")
      .Attribute(u"class", u"number")
      .EndWithText(u"td", value ? DigitsText(*value) : u"");
}

// A quoted line that is empty still gets its line number and code element; only an absent one
// leaves the reason alone in the cell.
void ReasonCell(MarkupWriter& writer, const ReportRow& row) {
  writer.Start(u"td").Attribute(u"class", u"reason");
  if (!row.lineText) {
    writer.EndWithText(u"td", row.reason);
    return;
  }
  writer.Open();
  writer.Start(u"span").EndWithText(u"span", row.reason);
  writer.Start(u"div").Attribute(u"class", u"line-text").Open();
  writer.Start(u"span").EndWithText(u"span", u"line " + DigitsText(row.line) + u": ");
  writer.Start(u"code").EndWithText(u"code", *row.lineText);
  writer.Close(u"div");
  writer.Close(u"td");
}

// The script finds the link by its class and puts the thumbnail in place of its first child, so
// the link must hold the word; without the script it remains a plain link.
void PictureCell(MarkupWriter& writer, const ReportRow& row) {
  writer.Start(u"td").Attribute(u"class", u"picture");
  if (row.pictureLink.empty()) {
    writer.EndWithText(u"td", u"");
    return;
  }
  writer.Open();
  writer.Start(u"a")
      .Attribute(u"class", u"picture")
      .TextAttribute(u"href", Ascii(row.pictureLink))
      .EndWithText(u"a", u"picture");
  writer.Close(u"td");
}

// Nothing for a row without counts, so its cells stay empty.
std::optional<uint64_t> Held(const ReportRow& row, uint64_t HeldElements::*count) {
  if (!row.held) return std::nullopt;
  return (*row.held).*count;
}

void Row(MarkupWriter& writer, const ReportRow& row, size_t number,
         const std::vector<size_t>& firstRows) {
  writer.Start(u"tr");
  // Only rows that a reason links to get an anchor. The search needs firstRows in ascending order.
  if (std::binary_search(firstRows.begin(), firstRows.end(), number))
    writer.Attribute(u"id", u"row-" + DigitsText(number));
  if (row.failed) writer.Attribute(u"class", u"failed");
  writer.TextAttribute(u"data-status", row.status);
  // Only failed rows carry a reason, so choosing one in the filter hides all the others, even if
  // their cause is set.
  if (row.failed) writer.TextAttribute(u"data-reason", row.cause);
  writer.Open();
  LinkCell(writer, row.input, row.inputLink);
  writer.Start(u"td").Attribute(u"class", u"status").EndWithText(u"td", row.status);
  NumberCell(writer, row.line == 0 ? std::nullopt : std::optional<uint64_t>(row.line));
  ReasonCell(writer, row);
  for (uint64_t HeldElements::*count : kHeldCounts) NumberCell(writer, Held(row, count));
  NumberCell(writer, row.inputBytes);
  NumberCell(writer, row.documentBytes);
  writer.Start(u"td").Attribute(u"class", u"number").EndWithText(u"td", SecondsText(row.seconds));
  LinkCell(writer, row.document, row.documentLink);
  PictureCell(writer, row);
  writer.Close(u"tr");
}

}  // namespace

// These are the totals of all rows, which the script replaces as soon as it runs and whenever the
// filter changes.
void WriteHeldTotals(MarkupWriter& writer, const std::vector<ReportRow>& rows) {
  writer.Start(u"p").Attribute(u"id", u"totals").Open();
  writer.Start(u"strong").EndWithText(u"strong", u"The files shown hold ");
  for (size_t i = 0; i < std::size(kHeldCounts); ++i) {
    uint64_t total = 0;
    for (const ReportRow& row : rows) total += Held(row, kHeldCounts[i]).value_or(0);
    // Only the numbers may be spans: the script takes the spans of this paragraph as its totals,
    // by index, so the words around them are in strong and em.
    writer.Start(u"span").EndWithText(u"span", DigitsText(total));
    writer.Start(u"em").EndWithText(u"em", kHeldWords[i]);
  }
  writer.Close(u"p");
}

void WriteFileTable(MarkupWriter& writer, const std::vector<const ReportRow*>& ordered,
                    const std::vector<CauseCount>& causes) {
  std::vector<size_t> firstRows;
  for (const CauseCount& cause : causes) firstRows.push_back(cause.firstRow);
  // The causes come with the most frequent first, so their rows may be 1, 0, 3; Row's binary
  // search needs 0, 1, 3.
  std::sort(firstRows.begin(), firstRows.end());
  writer.Start(u"table").Attribute(u"id", u"files").Open();
  writer.Start(u"colgroup").Open();
  for (const Column& column : kColumns) {
    writer.Start(u"col");
    if (column.width != nullptr)
      writer.Attribute(u"style", std::u16string(u"width: ") + column.width);
    writer.End();
  }
  writer.Close(u"colgroup");
  writer.Start(u"thead").Open();
  writer.Start(u"tr").Open();
  for (const Column& column : kColumns) {
    writer.Start(u"th");
    if (column.number) writer.Attribute(u"class", u"number");
    writer.EndWithText(u"th", column.head);
  }
  writer.Close(u"tr");
  writer.Close(u"thead");
  writer.Start(u"tbody").Open();
  for (size_t i = 0; i < ordered.size(); ++i) Row(writer, *ordered[i], i, firstRows);
  writer.Close(u"tbody");
  writer.Close(u"table");
}
