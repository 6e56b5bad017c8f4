// A file of a run as the report page shows it: what became of it, why a
// failed one failed, what its document holds, its sizes and time, and
// the links to its input, document and picture.
#ifndef NEK2TRAVIX_REPORT_REPORT_ROW_H_
#define NEK2TRAVIX_REPORT_REPORT_ROW_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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

#endif  // NEK2TRAVIX_REPORT_REPORT_ROW_H_
