/*
 * Turns a failure in a section into one sentence that outlives the reader. A reader first records
 * its section through NoteSectionOpened; a failing step then joins that kind and line to its own
 * words, and FailBecause stores the sentence in failureReason, replacing the last one, and returns
 * false for the step to pass on.
 */
#include "readers/read_failure.h"

#include <cstdio>

#include "document/xml_text.h"

std::string failureReason;

namespace {

// Kept as a pointer, not a copy, so the string passed in must outlive its use in the reasons; a
// literal does.
const char* sectionKind = "";
size_t sectionOpeningLine = 0;

bool FailBecause(const std::string& reason) {
  failureReason = reason;
  return false;
}

}  // namespace

void NoteSectionOpened(const char* kind, size_t openingLine) {
  sectionKind = kind;
  sectionOpeningLine = openingLine;
}

bool FailWithoutDocument() {
  return FailBecause(std::string("no document to read the ") + sectionKind +
                     " section into");
}

bool FailUnmatched(const char* line) {
  return FailBecause(std::string(sectionKind) + " " + line +
                     " line does not match");
}

bool FailUnclosed() {
  return FailBecause(std::string(sectionKind) + " section opened in line " +
                     std::to_string(sectionOpeningLine + 1) +
                     " not closed before the end of the file");
}

bool FailOnControlCharacter(const TextSpan& text, const char* part) {
  size_t at = 0;
  while (at < text.size && IsDocumentCharacter(static_cast<wxUint32>(text.data[at]))) ++at;
  // A scan that reaches the end leaves code at 0 instead of reading past the text.
  const unsigned code = at < text.size ? static_cast<unsigned>(text.data[at]) : 0;
  char codeText[16];
  std::snprintf(codeText, sizeof codeText, "U+%04X", code);
  const std::string where = std::string(" in a ") + sectionKind + " " + part;
  if (code <= 0xFF) return FailBecause("control character " + std::string(codeText) + where);
  return FailBecause("character " + std::string(codeText) + where +
                     " cannot be written in the document");
}

bool FailOnControlCharacter(const wxString& text, const char* part) {
  return FailOnControlCharacter(TextSpan{text.wc_str(), text.length()}, part);
}

void ClearReadFailure() {
  failureReason.clear();
  sectionKind = "";
  sectionOpeningLine = 0;
}
