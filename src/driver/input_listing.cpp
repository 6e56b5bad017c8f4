#include "driver/input_listing.h"

#include <sys/stat.h>

#include "driver/command_line.h"
#include "records/console.h"
#include "places/document_places.h"
#include "driver/file_conversion.h"
#include "readers/file_names.h"
#include "places/input_identities.h"

bool ListingLine(const RunOptions& options, const wxString& name, bool foundByPattern,
                 std::string& line, std::string& complaint) {
  const std::string path = NameBytes(ShownInputName(options, name));
  struct stat file;
  if (NamesStandardInput(options, name) ||
      (!foundByPattern && inputCalls.stat(path.c_str(), &file) == 0 &&
       IsLikeStandardInput(path, file))) {
    line = path + " -> stdout\n";
    return true;
  }
  std::string document;
  if (options.updateOnly && DocumentUpToDate(options, name, document, file)) {
    line = path + " -> " + document + " (up to date)\n";
    return true;
  }
  std::string reason;
  const bool named = DocumentPath(options, name, document, reason);
  line = path + " -> " + document + "\n";
  if (!named) complaint = PathLine(document, reason) + "\n";
  return named;
}

bool ListInputs(const RunOptions& options) {
  if (options.updateOnly) {
    RecordInputIdentities(options, inputFiles);
    RecordDocumentOwners(options, inputFiles);
  }
  bool allNamed = true;
  for (size_t i = 0; i < inputFiles.size(); ++i) {
    std::string line;
    std::string complaint;
    if (!ListingLine(options, inputFiles[i], FoundByPattern(i), line, complaint)) {
      WriteStandardError(NameFromBytes(complaint));
      allNamed = false;
    }
    WriteStandardOutput(NameFromBytes(line));
  }
  return allNamed;
}
