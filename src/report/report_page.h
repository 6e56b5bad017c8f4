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
// link still leads where it says. Also the links: paths relative to the
// page, each byte that a URL cannot carry as it is percent-encoded.
#ifndef NEK2TRAVIX_REPORT_REPORT_PAGE_H_
#define NEK2TRAVIX_REPORT_REPORT_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <xercesc/framework/XMLFormatter.hpp>

#include "report/run_summary.h"

// What a document holds.
struct HeldElements {
  uint64_t places = 0;
  uint64_t transitions = 0;
  uint64_t coarseNodes = 0;
  uint64_t arcs = 0;
  uint64_t comments = 0;
};

// One file of the run as the page shows it. Texts are letters, not bytes;
// input and document are shown as they are given, inputLink,
// documentLink and pictureLink are links, each empty for none. line is
// that of a content failure, 0 for none, and lineText the text of that
// line, none when it is past the file's end; reason says why the file
// failed or what else is to be known of it, and cause, for a file that
// failed, why as the panel of reasons counts it.
struct ReportRow {
  std::u16string input;
  std::string inputLink;
  std::u16string document;
  std::string documentLink;
  std::u16string status;
  bool failed = false;
  size_t line = 0;
  std::optional<std::u16string> lineText;
  std::u16string reason;
  std::u16string cause;
  std::optional<HeldElements> held;
  std::optional<uint64_t> inputBytes;
  std::optional<uint64_t> documentBytes;
  double seconds = 0;
  std::string pictureLink;
};

// Writes the page into target, as UTF-8: the rows of failed files first,
// then the others, each in the order given. commonDirectory is the
// directory the rows' paths are shown relative to, empty when there is
// none.
void WriteReportPage(const RunSummary& summary, std::u16string_view commonDirectory,
                     const std::vector<ReportRow>& rows, xercesc::XMLFormatTarget& target);

// The link from a page in the directory pageDirectory to the file at
// path, both absolute and without "." or ".." components: the path
// relative to that directory, each byte outside the letters, digits and
// "-._~/" as %XX.
std::string RelativeLink(const std::string& pageDirectory, const std::string& path);

#endif  // NEK2TRAVIX_REPORT_REPORT_PAGE_H_
