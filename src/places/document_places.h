// Where the document of each input goes: beside the input, or with -o
// under the output directory at the input's path, made absolute and rid
// of "." and ".." by its letters, less the working directory, or else the
// root, in front; the directories on the way there, opened one at a time,
// below the output directory never through a symbolic link, and made only
// when a document is about to be written; and what can be told of a
// document's place without writing: whether the output directory can take
// documents at all, whether another input of the batch has its path, and
// whether the document there is up to date; and a document dated back to
// before its input's change.
#ifndef NEK2TRAVIX_PLACES_DOCUMENT_PLACES_H_
#define NEK2TRAVIX_PLACES_DOCUMENT_PLACES_H_

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

#include "document/output_checks.h"
#include "places/run_input.h"

struct RunOptions;

// The system calls through which documents are placed; a test replaces
// one to make it fail.
struct PlaceCalls {
  char* (*workingDirectory)(char* buffer, size_t size);
  int (*openDirectory)(int directory, const char* name, int flags);
  int (*makeDirectory)(int directory, const char* name, mode_t mode);
  int (*status)(int directory, const char* name, struct stat* status, int flags);
  int (*setTimes)(int directory, const char* name, const struct timespec times[2], int flags);
  int (*access)(const char* path, int mode);
  int (*fileSystemStatus)(const char* path, struct statvfs* status);
};

extern PlaceCalls placeCalls;

// The path of the document of inputName as the run names it: the name
// with ".tvnek" appended, under the output directory with -o. False, with
// the reason, when the working directory, against which -o takes the name,
// cannot be named; path is then the name as it is under the output
// directory.
bool DocumentPath(const RunOptions& options, const wxString& inputName, std::string& path,
                  std::string& reason);

// False, with the directory in directory and the reason, when the output
// directory of -o, or while it is missing the deepest directory there is
// on the way to it, is one that the user may not write into or that is on
// a read-only file system: no document can go under it. True without -o,
// and when the directory on the way is no directory or cannot be looked
// at, which each document's making then meets and says.
bool OutputTreeWritable(const RunOptions& options, std::string& directory, std::string& reason);

// Notes, for each document path, the first of inputs that existed and
// has it; only with -o can two names have one.
void RecordDocumentOwners(const RunOptions& options, const std::vector<RunInput>& inputs);

// False, with the reason, when the document path of input is that of an
// earlier input of the batch that is another file.
bool MayTakeDocumentPath(const RunInput& input, std::string& reason);

enum class DirectoryState { kOpen, kToBeMade, kFailed };

// Opens the directory that the document of inputName goes into, with
// place then the document's place in it (without -o the working directory,
// and the document's path). With make, the directories that are missing
// are made; without, the first missing one gives kToBeMade, with place its
// place in the deepest directory there is, unless the name of one still
// to be made or of the document is longer than a name may be. kFailed,
// with the reason, when a directory on the way cannot be opened or made,
// is no directory, or is a symbolic link below the output directory;
// without make, also when it is a dangling link, which its making would
// fail at.
DirectoryState OpenDocumentDirectory(const RunOptions& options, const wxString& inputName,
                                     bool make, OutputPlace& place, std::string& reason);

// Closes the directory that OpenDocumentDirectory opened into place.
void CloseDocumentDirectory(OutputPlace& place);

// path made absolute against the working directory and rid of "." and
// ".." by its letters; false, with the reason, when the working directory,
// needed for a relative path, cannot be named.
bool CleanAbsolutePath(const std::string& path, std::string& absolute, std::string& reason);

// The name of the picture of the document named documentName, beside it:
// documentName with ".svg" for its ".tvnek".
std::string PictureName(const std::string& documentName);

// True, with its path in path, when the document of input is there as a
// regular file whose modification time is later than that of the input,
// itself a regular file, and is neither an input of the batch nor the
// document of another; with --svg, its picture must be there beside it as
// well, held to the same. file is the input as it was looked at now.
bool DocumentUpToDate(const RunOptions& options, const RunInput& input, std::string& path,
                      struct stat& file);

// Sets the modification time of the document of inputName, just put in
// place, to modified, the time its input had before it changed while it
// was converted, so that it is not up to date; its access time stays.
// False, with the reason, when it cannot be set.
bool DateDocumentBack(const RunOptions& options, const wxString& inputName,
                      const timespec& modified, std::string& reason);

// True, with its path in path, when a document of input from before is
// there: a regular file, or a link to one.
bool EarlierDocumentExists(const RunOptions& options, const RunInput& input, std::string& path);

#endif  // NEK2TRAVIX_PLACES_DOCUMENT_PLACES_H_
