// File-name patterns: the directory a '*' pattern names, and every regular
// file below it whose name matches, found by walking the whole tree.
#ifndef NEK2TRAVIX_DRIVER_FILE_PATTERNS_H_
#define NEK2TRAVIX_DRIVER_FILE_PATTERNS_H_

#include <sys/stat.h>

#include <string>

#include <wx/arrstr.h>
#include <wx/string.h>

// The call through which the directory to pass over is looked up; a test
// replaces it to make it fail.
extern int (*lookUpPassedOverDirectory)(const char* path, struct stat* status);

// From here on the walk passes over the directory that path names, links
// followed, wherever it meets it; over none when path is empty or names
// no directory.
void PassOverDirectory(const std::string& path);

// The directory a pattern names, empty for the working directory when it
// names none, and the pattern of names within it.
void SplitPattern(const wxString& parameter, wxString& directory, wxString& names);

// Appends to files every regular file, or link to one, below directory (the
// empty name: the working directory, whose files are then named relative
// to it), at any depth, whose name matches pattern: each subdirectory's
// matches before the directory's own, both in byte order of the names.
// Links to directories are not followed, nor is the directory passed over.
// With ignoreCase, the letters A to Z match either case; every other byte
// matches only itself. Without it, otherCaseFiles counts the files that
// would match if it were given. False when a directory could not be read;
// each such directory is reported on standard error.
bool ExpandPattern(const wxString& directory, const wxString& pattern, bool ignoreCase,
                   wxArrayString& files, size_t& otherCaseFiles);

#endif  // NEK2TRAVIX_DRIVER_FILE_PATTERNS_H_
