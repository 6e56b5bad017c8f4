/*
 * Prints, for each input, where its document would go. Under updateOnly, ListInputs first records
 * the input identities and document owners of the whole batch; ListingLine then settles each input
 * as standard output, an up-to-date document or a path. An input without a nameable document still
 * gets its line, while its complaint goes to standard error and makes the result false.
 */
#include "driver/input_listing.h"

#include <sys/stat.h>

#include "driver/file_conversion.h"
#include "places/document_places.h"
#include "places/input_identities.h"
#include "readers/file_names.h"
#include "records/console.h"

bool ListingLine(const RunOptions& options, const RunInput& input, std::string& line,
                 std::string& complaint) {
  const std::string path = NameBytes(input.shownName);
  struct stat file;
  // A file found by a pattern is never tried as standard input, and one that stat fails on is
  // listed by its path.
  if (input.standardInput ||
      (!input.foundByPattern && inputCalls.stat(path.c_str(), &file) == 0 &&
       IsLikeStandardInput(path, file))) {
    line = path + " -> stdout\n";
    return true;
  }
  std::string document;
  if (options.updateOnly && DocumentUpToDate(options, input, document, file)) {
    line = path + " -> " + document + " (up to date)\n";
    return true;
  }
  line = path + " -> " + input.documentPath + "\n";
  if (!input.documentNamed) complaint = PathLine(input.documentPath, input.documentReason) + "\n";
  return input.documentNamed;
}

bool ListInputs(const RunOptions& options, const std::vector<RunInput>& inputs) {
  if (options.updateOnly) {
    RecordInputIdentities(options, inputs);
    RecordDocumentOwners(options, inputs);
  }
  bool allNamed = true;
  for (const RunInput& input : inputs) {
    std::string line;
    std::string complaint;
    if (!ListingLine(options, input, line, complaint)) {
      WriteStandardError(NameFromBytes(complaint));
      allNamed = false;
    }
    WriteStandardOutput(NameFromBytes(line));
  }
  return allNamed;
}
