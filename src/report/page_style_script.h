// The page's fixed text: its style sheet, and its script, which sorts
// the table of files by a column, filters it by status, reason and text,
// adds up what the rows shown hold and loads the thumbnails of the
// pictures as their rows come near the view. The script finds the page's
// parts by the ids and classes that report/page_table.h and
// report/report_page.h write.
#ifndef NEK2TRAVIX_REPORT_PAGE_STYLE_SCRIPT_H_
#define NEK2TRAVIX_REPORT_PAGE_STYLE_SCRIPT_H_

#include "markup/markup_writer.h"

// The style element, for the page's head.
void WritePageStyle(MarkupWriter& writer);

// The script element, last in the page's body, its text in a CDATA
// section behind comments.
void WritePageScript(MarkupWriter& writer);

#endif  // NEK2TRAVIX_REPORT_PAGE_STYLE_SCRIPT_H_
