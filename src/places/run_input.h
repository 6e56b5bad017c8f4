// One input of a run as a value: its name as given, whether a pattern
// found it, whether it stands for standard input and the name the run
// shows it by, the file it was as the file system knew it before the run,
// and the paths of its document and picture.
#ifndef NEK2TRAVIX_PLACES_RUN_INPUT_H_
#define NEK2TRAVIX_PLACES_RUN_INPUT_H_

#include <sys/types.h>

#include <string>

#include <wx/string.h>

struct RunInput {
  wxString name;
  bool foundByPattern = false;
  bool standardInput = false;
  // "stdin" for standard input, else the name.
  wxString shownName;
  // The device and inode of the file the name led to, when it existed.
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  // The document's path as the run names it; when it cannot be named,
  // documentNamed is false, with the reason, and the path is the one it
  // has under the output directory.
  std::string documentPath;
  bool documentNamed = true;
  std::string documentReason;
  std::string picturePath;
};

#endif  // NEK2TRAVIX_PLACES_RUN_INPUT_H_
