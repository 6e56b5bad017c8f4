/*
 * Turns the names given to a run into RunInput values, asking the file system which file a name
 * leads to and the options where its outputs go. DescribeInputs passes the names to DescribeInput
 * in order, so entry i of the result describes files[i].
 */
#include "places/run_inputs.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "options/run_options.h"
#include "places/document_places.h"
#include "places/input_identities.h"
#include "readers/file_names.h"

namespace {

// What standard input is called in the document, the console line, the
// reason lines and the log.
const char kStandardInputName[] = "stdin";

}  // namespace

RunInput DescribeInput(const RunOptions& options, const wxString& name, bool foundByPattern) {
  RunInput input;
  input.name = name;
  input.foundByPattern = foundByPattern;
  // A "-" without the option is the name of an ordinary file and is shown as "-".
  input.standardInput = options.standardInputGiven && name == "-";
  input.shownName = input.standardInput ? wxString(kStandardInputName) : name;
  struct stat file;
  // A failed call is no error here: exists stays false, and device and inode stay 0.
  if (inputIdentityStatus(AT_FDCWD, NameBytes(name).c_str(), &file, 0) == 0) {
    input.exists = true;
    input.device = file.st_dev;
    input.inode = file.st_ino;
  }
  // Must come first, since the picture's path is derived from the document path set here.
  input.documentNamed = DocumentPath(options, name, input.documentPath, input.documentReason);
  input.picturePath = PictureName(input.documentPath);
  return input;
}

std::vector<RunInput> DescribeInputs(const RunOptions& options, const wxArrayString& files,
                                     const std::set<size_t>& foundByPattern) {
  std::vector<RunInput> inputs;
  inputs.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i)
    inputs.push_back(DescribeInput(options, files[i], foundByPattern.count(i) != 0));
  return inputs;
}
