// The report page of a run: one HTML file, well-formed XML as well, that
// needs nothing but the pictures it links. It gives the run's counts and
// time and a table of every file, failures first, each with its status,
// the line and reason of a failure, what its document holds and its
// sizes, and a link to its picture, loaded only when it is scrolled to.
// A small script of its own sorts the table by a column and filters it by
// status and text. Also the links: paths relative to the page, each byte
// that a URL cannot carry as it is percent-encoded.
#ifndef NEK2TRAVIX_REPORT_REPORT_PAGE_H_
#define NEK2TRAVIX_REPORT_REPORT_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

// One file of the run as the page shows it. Texts are letters, not bytes.
// line is that of a content failure, 0 for none; reason says why the file
// failed or what else is to be known of it. pictureLink is the picture's
// link, empty for a file without one.
struct ReportRow {
  std::u16string input;
  std::u16string document;
  std::u16string status;
  bool failed = false;
  size_t line = 0;
  std::u16string reason;
  std::optional<HeldElements> held;
  std::optional<uint64_t> inputBytes;
  std::optional<uint64_t> documentBytes;
  double seconds = 0;
  std::string pictureLink;
};

// Writes the page into target, as UTF-8: the rows of failed files first,
// then the others, each in the order given.
void WriteReportPage(const RunSummary& summary, const std::vector<ReportRow>& rows,
                     xercesc::XMLFormatTarget& target);

// The link from a page in the directory pageDirectory to the file at
// path, both absolute and without "." or ".." components: the path
// relative to that directory, each byte outside the letters, digits and
// "-._~/" as %XX.
std::string RelativeLink(const std::string& pageDirectory, const std::string& path);

#endif  // NEK2TRAVIX_REPORT_REPORT_PAGE_H_
