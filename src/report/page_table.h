// The table of files of the report page: its columns, sized so that no
// cell widens it, one row for each file with its status, the line, text
// and reason of a failure, what its document holds, its sizes and time,
// links to its input and document and a link to its picture; and the
// line above it of what the rows hold in all.
#ifndef NEK2TRAVIX_REPORT_PAGE_TABLE_H_
#define NEK2TRAVIX_REPORT_PAGE_TABLE_H_

#include <vector>

#include "markup/markup_writer.h"
#include "report/page_reasons.h"
#include "report/report_row.h"

// What the rows hold in all; the page's script says it again of the rows
// shown.
void WriteHeldTotals(MarkupWriter& writer, const std::vector<ReportRow>& rows);

// The table of the rows in ordered, the page's order; the first row of
// each of the causes carries the anchor the panel of reasons links.
void WriteFileTable(MarkupWriter& writer, const std::vector<const ReportRow*>& ordered,
                    const std::vector<CauseCount>& causes);

#endif  // NEK2TRAVIX_REPORT_PAGE_TABLE_H_
