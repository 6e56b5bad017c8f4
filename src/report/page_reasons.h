// Why the files of a run failed, as the report page counts it: each
// reason a file failed for, with how many failed for it and the first
// of them in the page, and the panel that lists the reasons, each
// linking that first row.
#ifndef NEK2TRAVIX_REPORT_PAGE_REASONS_H_
#define NEK2TRAVIX_REPORT_PAGE_REASONS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "markup/markup_writer.h"
#include "report/report_row.h"

// A reason files failed for, how many did, and the number in the page's
// order of the first of them, which is also its row's anchor.
struct CauseCount {
  std::u16string cause;
  size_t files = 0;
  size_t firstRow = 0;
};

// The reasons of the failed rows, which come first in ordered, the page's
// order: most files first, reasons of as many files in the order they
// are first met.
std::vector<CauseCount> CauseCounts(const std::vector<const ReportRow*>& ordered);

// The panel of reasons, nothing when no file failed.
void WriteReasonPanel(MarkupWriter& writer, const std::vector<CauseCount>& causes);

#endif  // NEK2TRAVIX_REPORT_PAGE_REASONS_H_
