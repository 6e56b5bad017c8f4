// Whether a file of the run as a whole, its log or its report, would stand
// in the place of another file of the run: an input of the batch, the
// document or picture of one, the list of --files-from, the other of the
// two, or, with '-', standard output, which takes the document. Places are
// told apart as the file system tells them: a path is followed through its
// links, a dangling one to the place it would make, then by the file
// standing there, when there is one, else by the directory that is to hold
// the file and the file's name in it. Also the run files named by a
// descriptor, such as /dev/stdout, which are written through that
// descriptor.
#ifndef NEK2TRAVIX_PLACES_OUTPUT_CLASHES_H_
#define NEK2TRAVIX_PLACES_OUTPUT_CLASHES_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include <wx/string.h>

#include "places/run_input.h"

// The system calls through which places are looked at; a test replaces one
// to make it fail. A place that cannot be looked at is taken as one that
// nothing else stands in.
struct ClashCalls {
  int (*status)(const char* path, struct stat* status);
  int (*linkStatus)(const char* path, struct stat* status);
  ssize_t (*readLink)(const char* path, char* buffer, size_t size);
  int (*descriptorStatus)(int descriptor, struct stat* status);
};

extern ClashCalls clashCalls;

// A file of the run as a whole: what it is ("log", "report") and its path.
struct RunFile {
  const char* what;
  std::string path;
};

// False, with the reason in complaint, when runFile stands in the place of
// one of inputs, of the document of one or, with pictures, of its
// picture, or of one of others.
bool StandsApart(const RunFile& runFile, const std::vector<RunInput>& inputs, bool pictures,
                 const std::vector<RunFile>& others, wxString& complaint);

// False, with the reason in complaint, when runFile is the file open as
// standard output, by its name or by the place its path leads to.
bool StandsApartFromStandardOutput(const RunFile& runFile, wxString& complaint);

// The descriptor that path names as /dev/stdout, /dev/stderr or /dev/fd/N
// do; -1 for any other path.
int DescriptorNamed(const std::string& path);

#endif  // NEK2TRAVIX_PLACES_OUTPUT_CLASHES_H_
