// The report page of a run: one HTML file, well-formed XML as well, that
// needs nothing but the files it links, and fits a window 1,280 px wide.
// It gives the run's counts and time, the directory its paths are
// relative to, how many files failed for each reason, what the files
// shown hold in all, and a table of every file, failures first, each with
// its status, the line, text and reason of a failure, what its document
// holds and its sizes, links to its input and document, and a thumbnail
// of its picture, loaded only when it is scrolled near, that links the
// picture at full size. A small script of its own sorts the table by a
// column and filters it by status, reason and text; without it every
// link still leads where it says. This unit writes the page's parts in
// their order, the head, the counts, the controls; its table, its panel of
// reasons, its links and its style and script have units of their own.
// The makers of the rows find the rows and their links through this
// header.
#ifndef NEK2TRAVIX_REPORT_REPORT_PAGE_H_
#define NEK2TRAVIX_REPORT_REPORT_PAGE_H_

#include <string_view>
#include <vector>

#include <xercesc/framework/XMLFormatter.hpp>

#include "report/page_links.h"
#include "report/report_row.h"
#include "report/run_summary.h"

// Writes the page into target, as UTF-8: the rows of failed files first,
// then the others, each in the order given. commonDirectory is the
// directory the rows' paths are shown relative to, empty when there is
// none.
void WriteReportPage(const RunSummary& summary, std::u16string_view commonDirectory,
                     const std::vector<ReportRow>& rows, xercesc::XMLFormatTarget& target);

#endif  // NEK2TRAVIX_REPORT_REPORT_PAGE_H_
