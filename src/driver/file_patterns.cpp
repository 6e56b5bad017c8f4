#include "driver/file_patterns.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <wx/filefn.h>

#include "readers/file_names.h"
#include "records/console.h"

int (*lookUpPassedOverDirectory)(const char* path, struct stat* status) = stat;

namespace {

bool passingOver = false;
dev_t passedOverDevice = 0;
ino_t passedOverInode = 0;

// The names in one directory that the walk takes: subdirectories (not
// links to them) and matching regular files (or links to them), as bytes;
// and how many regular files would match if the case were ignored.
struct Listing {
  std::vector<std::string> subdirectories;
  std::vector<std::string> files;
  size_t otherCaseFiles = 0;
};

wxString WithSmallLetters(const wxString& text) {
  wxString small = text;
  for (wxString::iterator c = small.begin(); c != small.end(); ++c)
    if (*c >= 'A' && *c <= 'Z') *c = wxUniChar((*c).GetValue() - 'A' + 'a');
  return small;
}

// How a name is matched: against the pattern as it is, unless the case is
// ignored, and against the pattern with its letters made small, as the
// name's are.
struct NameMatch {
  wxString pattern;
  wxString smallPattern;
  bool ignoreCase;
};

enum class NameMatching { kMatches, kOnlyInAnotherCase, kNot };

NameMatching Matching(const NameMatch& match, const char* name) {
  const wxString text = NameFromBytes(name);
  if (!match.ignoreCase && wxMatchWild(match.pattern, text, false))
    return NameMatching::kMatches;
  if (!wxMatchWild(match.smallPattern, WithSmallLetters(text), false)) return NameMatching::kNot;
  return match.ignoreCase ? NameMatching::kMatches : NameMatching::kOnlyInAnotherCase;
}

// The path of name in directory; the name alone in the working directory,
// which is named by the empty path.
std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Files one entry of an open directory in the listing as a subdirectory
// or a matching file. False, with errno set, when the entry cannot be
// looked at; one that is gone since it was listed is passed over.
bool ClassifyEntry(int directory, const char* name, const NameMatch& match, Listing& listing) {
  struct stat entry;
  if (fstatat(directory, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT;
  if (S_ISDIR(entry.st_mode)) {
    if (!passingOver || entry.st_dev != passedOverDevice || entry.st_ino != passedOverInode)
      listing.subdirectories.push_back(name);
    return true;
  }
  const NameMatching matching = Matching(match, name);
  if (matching == NameMatching::kNot) return true;
  if (S_ISLNK(entry.st_mode) && fstatat(directory, name, &entry, 0) != 0)
    return true;
  if (!S_ISREG(entry.st_mode)) return true;
  if (matching == NameMatching::kMatches)
    listing.files.push_back(name);
  else
    ++listing.otherCaseFiles;
  return true;
}

// Reads a whole directory and closes it before any other is opened, so
// that the walk holds one descriptor whatever the depth. False, with errno
// set, when the directory cannot be read.
bool ReadDirectory(const std::string& path, const NameMatch& match, Listing& listing) {
  DIR* directory = opendir(path.empty() ? "." : path.c_str());
  if (directory == nullptr) return false;
  bool complete = true;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(directory);
    if (entry == nullptr) {
      complete = errno == 0;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
      continue;
    if (!ClassifyEntry(dirfd(directory), entry->d_name, match, listing)) {
      complete = false;
      break;
    }
  }
  const int error = errno;
  closedir(directory);
  errno = error;
  std::sort(listing.subdirectories.begin(), listing.subdirectories.end());
  std::sort(listing.files.begin(), listing.files.end());
  return complete;
}

void ReportUnreadableDirectory(const std::string& path, int error) {
  SayOfPath(path.empty() ? "." : path, error);
}

}  // namespace

void PassOverDirectory(const std::string& path) {
  struct stat directory = {};
  passingOver = !path.empty() && lookUpPassedOverDirectory(path.c_str(), &directory) == 0 &&
                S_ISDIR(directory.st_mode);
  passedOverDevice = directory.st_dev;
  passedOverInode = directory.st_ino;
}

void SplitPattern(const wxString& parameter, wxString& directory, wxString& names) {
  const size_t slash = parameter.find_last_of('/');
  if (slash == wxString::npos) {
    directory.clear();
    names = parameter;
    return;
  }
  directory = slash == 0 ? wxString("/") : parameter.substr(0, slash);
  names = parameter.substr(slash + 1);
}

bool ExpandPattern(const wxString& directory, const wxString& pattern, bool ignoreCase,
                   wxArrayString& files, size_t& otherCaseFiles) {
  const NameMatch match = {pattern, WithSmallLetters(pattern), ignoreCase};
  otherCaseFiles = 0;
  // Work still to do, the next at the back: a directory to read, or a
  // file to append.
  struct Step {
    std::string path;
    bool isDirectory;
  };
  std::vector<Step> steps = {{NameBytes(directory), true}};
  bool allRead = true;
  while (!steps.empty()) {
    const Step step = std::move(steps.back());
    steps.pop_back();
    if (!step.isDirectory) {
      files.Add(NameFromBytes(step.path.c_str()));
      continue;
    }
    Listing listing;
    if (!ReadDirectory(step.path, match, listing)) {
      ReportUnreadableDirectory(step.path, errno);
      allRead = false;
    }
    otherCaseFiles += listing.otherCaseFiles;
    for (auto file = listing.files.rbegin(); file != listing.files.rend(); ++file)
      steps.push_back({JoinPath(step.path, *file), false});
    for (auto sub = listing.subdirectories.rbegin(); sub != listing.subdirectories.rend(); ++sub)
      steps.push_back({JoinPath(step.path, *sub), true});
  }
  return allRead;
}
