/*
 * Writes the page from top to bottom in one pass into an XML format target. WriteReportPage first
 * fixes the order of the rows, counts the causes over that order, and then hands one MarkupWriter
 * to each part in turn: the head, the counts, the panel of reasons, the controls, the totals, the
 * table and the script. The parts share that writer, so the order of the calls is the order on the
 * page, and an element that is opened needs its Close of the same name further on.
 */
#include "report/report_page.h"

#include <string>

#include "markup/markup_writer.h"
#include "report/page_numbers.h"
#include "report/page_reasons.h"
#include "report/page_style_script.h"
#include "report/page_table.h"

namespace {

// The statuses in the order the page offers them.
constexpr FileStatus kShownOrder[] = {FileStatus::kFailed, FileStatus::kWritten,
                                      FileStatus::kUpToDate, FileStatus::kChecked};

// The rows in the page's order: the failed ones first.
std::vector<const ReportRow*> PageOrder(const std::vector<ReportRow>& rows) {
  // Two passes over the rows keep the given order within each group: a written, b failed, c
  // written, d failed gives b, d, a, c. The result points into rows, so rows must outlive it and
  // must not grow meanwhile.
  std::vector<const ReportRow*> ordered;
  ordered.reserve(rows.size());
  for (const bool failed : {true, false})
    for (const ReportRow& row : rows)
      if (row.failed == failed) ordered.push_back(&row);
  return ordered;
}

std::u16string CountsText(const RunSummary& summary) {
  std::u16string text = DigitsText(summary.files) + u" files: ";
  // The counts come in the order of the enumeration, not of kShownOrder, and a status without
  // files still shows its 0. Each part ends in a comma, which the seconds follow: "2 written, 2
  // failed, 0 up to date, 0 checked, in 1.250 s."
  for (size_t i = 0; i < kFileStatuses; ++i) {
    text += DigitsText(summary.byStatus[i]) + u" " + Ascii(kStatusNames[i].words) + u", ";
  }
  return text + u"in " + SecondsText(summary.seconds) + u" s.";
}

void Head(MarkupWriter& writer, const RunSummary& summary) {
  writer.Start(u"head").Open();
  writer.Start(u"meta").Attribute(u"charset", u"utf-8").End();
  writer.Start(u"meta")
      .Attribute(u"name", u"viewport")
      .Attribute(u"content", u"width=device-width, initial-scale=1")
      .End();
  writer.Start(u"title").EndWithText(
      u"title", u"nek2travix report: " + DigitsText(summary.files) + u" files, " +
                    DigitsText(FilesIn(summary, FileStatus::kFailed)) + u" failed");
  WritePageStyle(writer);
  writer.Close(u"head");
}

// What the page's script filters the rows by: a status, a reason and a
// text; and where it says how many rows it shows.
void Controls(MarkupWriter& writer, const std::vector<CauseCount>& causes) {
  writer.Start(u"p").Attribute(u"id", u"controls").Open();
  writer.Start(u"label").Attribute(u"for", u"status").EndWithText(u"label", u"Show ");
  writer.Start(u"select").Attribute(u"id", u"status").Open();
  writer.Start(u"option").Attribute(u"value", u"").EndWithText(u"option", u"every file");
  for (const FileStatus status : kShownOrder) {
    const std::u16string text = Ascii(StatusText(status));
    writer.Start(u"option").Attribute(u"value", text).EndWithText(u"option", text);
  }
  writer.Close(u"select");
  writer.Start(u"label").Attribute(u"for", u"reason").EndWithText(u"label", u" failed for ");
  writer.Start(u"select").Attribute(u"id", u"reason").Open();
  writer.Start(u"option").Attribute(u"value", u"").EndWithText(u"option", u"any reason or none");
  // The causes are text that comes with the rows, not words fixed here, so their values go through
  // TextAttribute.
  for (const CauseCount& cause : causes)
    writer.Start(u"option").TextAttribute(u"value", cause.cause).EndWithText(u"option", cause.cause);
  writer.Close(u"select");
  writer.Start(u"label").Attribute(u"for", u"filter").EndWithText(u"label", u" holding ");
  writer.Start(u"input").Attribute(u"id", u"filter").Attribute(u"type", u"search").End();
  writer.Start(u"span").Attribute(u"id", u"shown").EndWithText(u"span", u"");
  writer.Close(u"p");
}

}  // namespace

void WriteReportPage(const RunSummary& summary, std::u16string_view commonDirectory,
                     const std::vector<ReportRow>& rows, xercesc::XMLFormatTarget& target) {
  // The causes are counted over the page's order, and the table gets the same two lists, so that
  // the links of the panel and the anchors of the rows agree.
  const std::vector<const ReportRow*> ordered = PageOrder(rows);
  const std::vector<CauseCount> causes = CauseCounts(ordered);
  MarkupWriter writer(target);
  writer.Markup(u"<!DOCTYPE html>\n");
  writer.Start(u"html")
      .Attribute(u"xmlns", u"http://www.w3.org/1999/xhtml")
      .Attribute(u"lang", u"en")
      .Open();
  Head(writer, summary);
  writer.Start(u"body").Open();
  writer.Start(u"h1").EndWithText(u"h1", u"nek2travix report");
  writer.Start(u"p").Attribute(u"id", u"counts").EndWithText(u"p", CountsText(summary));
  if (!commonDirectory.empty()) {
    writer.Start(u"p").Attribute(u"id", u"directory").Open();
    writer.Start(u"span").EndWithText(u"span", u"Paths are relative to ");
    writer.Start(u"code").EndWithText(u"code", commonDirectory);
    writer.Close(u"p");
  }
  if (!summary.endedBy.empty())
    writer.Start(u"p").Attribute(u"class", u"ended").EndWithText(u"p", summary.endedBy);
  WriteReasonPanel(writer, causes);
  Controls(writer, causes);
  WriteHeldTotals(writer, rows);
  WriteFileTable(writer, ordered, causes);
  WritePageScript(writer);
  writer.Close(u"body");
  writer.Close(u"html");
  writer.Flush();
}
