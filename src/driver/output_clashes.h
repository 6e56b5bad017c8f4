// Whether a file of the run as a whole, its log or its report, would stand
// in the place of another file of the run: an input of the batch, the
// document or picture of one, or the other of the two. Places are told
// apart as the file system tells them: by the file standing there, when
// there is one, else by the directory that is to hold the file and the
// file's name in it.
#ifndef NEK2TRAVIX_DRIVER_OUTPUT_CLASHES_H_
#define NEK2TRAVIX_DRIVER_OUTPUT_CLASHES_H_

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

// The system call through which places are looked at; a test replaces it
// to make it fail. A place that cannot be looked at is taken as one that
// nothing else stands in.
extern int (*clashStatus)(const char* path, struct stat* status);

// A file of the run as a whole: what it is ("log", "report") and its path.
struct RunFile {
  const char* what;
  std::string path;
};

// False, with the reason in complaint, when runFile stands in the place of
// a file of files, of the document of one (documentOf gives its path) or,
// with pictures, of its picture, or of one of others.
bool StandsApart(const RunFile& runFile, const wxArrayString& files,
                 const std::function<std::string(const wxString& file)>& documentOf,
                 bool pictures, const std::vector<RunFile>& others, wxString& complaint);

#endif  // NEK2TRAVIX_DRIVER_OUTPUT_CLASHES_H_
