/*
 * Turns each path into a Place, which holds the identity of the file standing there, the identity
 * of its directory and the last part of the path, and finds a clash by comparing two Places.
 * StandsApart sets the run file against the other run files first, then against the inputs, and
 * stops at the first clash. StandsApartFromStandardOutput compares with the file open on that
 * descriptor instead. Directory lookups are kept in a map that lives for one check only.
 */
#include "places/output_clashes.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>
#include <utility>

#include "readers/file_names.h"

// The order is that of the members of ClashCalls. status and linkStatus have the same type, so
// swapping them would still compile.
ClashCalls clashCalls = {::stat, ::lstat, ::readlink, ::fstat};

namespace {

using Identity = std::pair<dev_t, ino_t>;

// file means something only while standing is true, and directory only while directoryKnown is.
struct Place {
  bool standing = false;
  Identity file;
  bool directoryKnown = false;
  Identity directory;
  std::string name;
};

// The directories looked at so far, by their paths.
using Directories = std::map<std::string, std::pair<bool, Identity>>;

// As many links as the system follows on one path.
constexpr int kMostLinks = 40;

bool LookAt(const std::string& path, Identity& identity) {
  struct stat status;
  if (clashCalls.status(path.c_str(), &status) != 0) return false;
  identity = {status.st_dev, status.st_ino};
  return true;
}

// path, or, while it is a dangling symbolic link, the path it leads to,
// which a file opened through the link would be made at.
std::string FollowDanglingLinks(std::string path) {
  struct stat status;
  char target[PATH_MAX];
  for (int followed = 0; followed < kMostLinks; ++followed) {
    // Only ENOENT can mean a dangling link here, so a loop, which fails with ELOOP, is returned as
    // it is. errno is read before linkStatus can change it.
    if (clashCalls.status(path.c_str(), &status) == 0 || errno != ENOENT ||
        clashCalls.linkStatus(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
      return path;
    const ssize_t length = clashCalls.readLink(path.c_str(), target, sizeof target);
    // readlink cuts a long target without an error, so a full buffer may hold only part of it and
    // is not used.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return path;
    const std::string to(target, length);
    const size_t slash = path.find_last_of('/');
    // A relative target counts from the link's own directory: sub/second leading to ../run.jsonl
    // gives sub/../run.jsonl.
    path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
  return path;
}

Place PlaceOf(const std::string& linked, Directories& directories) {
  const std::string path = FollowDanglingLinks(linked);
  Place place;
  place.standing = LookAt(path, place.file);
  const size_t slash = path.find_last_of('/');
  // The slash is kept so that /run.jsonl gets the directory / and not an empty path.
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  place.name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto known = directories.find(directory);
  if (known == directories.end()) {
    Identity identity;
    const bool there = LookAt(directory, identity);
    // A failed lookup is kept too, so a missing directory is not tried again for the next path in
    // it.
    known = directories.emplace(directory, std::make_pair(there, identity)).first;
  }
  place.directoryKnown = known->second.first;
  place.directory = known->second.second;
  return place;
}

bool SamePlace(const Place& one, const Place& other) {
  // Two standing files are compared by identity alone, so hard links to one file are one place
  // whatever their names.
  if (one.standing && other.standing) return one.file == other.file;
  return one.directoryKnown && other.directoryKnown && one.directory == other.directory &&
         !one.name.empty() && one.name == other.name;
}

wxString Quoted(const std::string& path) { return "'" + NameFromBytes(path.c_str()) + "'"; }

// Returns false every time, so that a caller can fill complaint and report the clash in one return
// statement.
bool Complain(const RunFile& runFile, const char* what, const std::string& path,
              const char* of, wxString& complaint) {
  complaint = wxString("The ") + runFile.what + " " + Quoted(runFile.path) + " is the " + what +
              " " + Quoted(path) + " of the " + of + ".\n";
  return false;
}

// The digits of text as a number; -1 when text is empty, holds anything
// else or names a number no descriptor has.
int DescriptorNumber(const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  // Nine digits make at most 999999999, which fits a 32-bit int, so stoi does not throw.
  return std::stoi(text);
}

}  // namespace

int DescriptorNamed(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  const std::string prefix = "/dev/fd/";
  if (path.compare(0, prefix.size(), prefix) != 0) return -1;
  return DescriptorNumber(path.substr(prefix.size()));
}

bool StandsApartFromStandardOutput(const RunFile& runFile, wxString& complaint) {
  Directories directories;
  struct stat output;
  const Place place = PlaceOf(runFile.path, directories);
  // The name /dev/stdout or /dev/fd/1 settles it without asking for the descriptor's status.
  if (DescriptorNamed(runFile.path) != STDOUT_FILENO &&
      !(place.standing && clashCalls.descriptorStatus(STDOUT_FILENO, &output) == 0 &&
        place.file == Identity(output.st_dev, output.st_ino)))
    return true;
  complaint = wxString("The ") + runFile.what + " " + Quoted(runFile.path) +
              " is standard output, which takes the document of '-'.\n";
  return false;
}

bool StandsApart(const RunFile& runFile, const std::vector<RunInput>& inputs, bool pictures,
                 const std::vector<RunFile>& others, wxString& complaint) {
  Directories directories;
  const Place place = PlaceOf(runFile.path, directories);
  for (const RunFile& other : others) {
    if (SamePlace(place, PlaceOf(other.path, directories)))
      return Complain(runFile, other.what, other.path, "run", complaint);
  }
  for (const RunInput& input : inputs) {
    const std::string name = NameBytes(input.name);
    if (SamePlace(place, PlaceOf(name, directories)))
      return Complain(runFile, "input", name, "batch", complaint);
    if (SamePlace(place, PlaceOf(input.documentPath, directories)))
      return Complain(runFile, "document", input.documentPath, "batch", complaint);
    if (pictures && SamePlace(place, PlaceOf(input.picturePath, directories)))
      return Complain(runFile, "picture", input.picturePath, "batch", complaint);
  }
  return true;
}
