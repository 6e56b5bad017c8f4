/*
 * Looks up the place of one run file once, then compares it with the places of the other run
 * files, and of each input, its document and its picture, stopping at the first clash. A place
 * comes from two looks through clashStatus, one at the path and one at its directory. Directory
 * looks are kept for one call of StandsApart, so files under the same directory path share one.
 */
#include "driver/output_clashes.h"

#include <map>
#include <utility>

#include "driver/document_places.h"
#include "driver/file_names.h"

int (*clashStatus)(const char* path, struct stat* status) = ::stat;

namespace {

using Identity = std::pair<dev_t, ino_t>;

// file counts only when standing is true, directory only when directoryKnown is.
struct Place {
  bool standing = false;
  Identity file;
  bool directoryKnown = false;
  Identity directory;
  std::string name;
};

// The directories looked at so far, by their paths.
using Directories = std::map<std::string, std::pair<bool, Identity>>;

// On failure identity keeps its old value. As stat follows links, a symbolic link has the identity
// of its target.
bool LookAt(const std::string& path, Identity& identity) {
  struct stat status;
  if (clashStatus(path.c_str(), &status) != 0) return false;
  identity = {status.st_dev, status.st_ino};
  return true;
}

Place PlaceOf(const std::string& path, Directories& directories) {
  Place place;
  place.standing = LookAt(path, place.file);
  const size_t slash = path.find_last_of('/');
  // "out/a.log" gives "out/" and "a.log". Keeping the slash makes "/a.log" give "/", not an empty
  // path.
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  place.name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto known = directories.find(directory);
  if (known == directories.end()) {
    Identity identity;
    const bool there = LookAt(directory, identity);
    // A failed look is kept too, so a missing directory is not tried again.
    known = directories.emplace(directory, std::make_pair(there, identity)).first;
  }
  place.directoryKnown = known->second.first;
  place.directory = known->second.second;
  return place;
}

bool SamePlace(const Place& one, const Place& other) {
  // Two names of one file clash here, hard links included.
  if (one.standing && other.standing) return one.file == other.file;
  // Not yet written, "out/a.log" and "./out/a.log" still match, by directory identity and name.
  return one.directoryKnown && other.directoryKnown && one.directory == other.directory &&
         !one.name.empty() && one.name == other.name;
}

wxString Quoted(const std::string& path) { return "'" + NameFromBytes(path.c_str()) + "'"; }

// Always false, so that StandsApart can return it directly.
bool Complain(const RunFile& runFile, const char* what, const std::string& path,
              const char* of, wxString& complaint) {
  complaint = wxString("The ") + runFile.what + " " + Quoted(runFile.path) + " is the " + what +
              " " + Quoted(path) + " of the " + of + ".\n";
  return false;
}

}  // namespace

bool StandsApart(const RunFile& runFile, const wxArrayString& files,
                 const std::function<std::string(const wxString& file)>& documentOf,
                 bool pictures, const std::vector<RunFile>& others, wxString& complaint) {
  Directories directories;
  const Place place = PlaceOf(runFile.path, directories);
  // others must not hold runFile itself, which would clash with itself.
  for (const RunFile& other : others) {
    if (SamePlace(place, PlaceOf(other.path, directories)))
      return Complain(runFile, other.what, other.path, "run", complaint);
  }
  for (const wxString& file : files) {
    const std::string input = NameBytes(file);
    if (SamePlace(place, PlaceOf(input, directories)))
      return Complain(runFile, "input", input, "batch", complaint);
    const std::string document = documentOf(file);
    if (SamePlace(place, PlaceOf(document, directories)))
      return Complain(runFile, "document", document, "batch", complaint);
    const std::string picture = PictureName(document);
    if (pictures && SamePlace(place, PlaceOf(picture, directories)))
      return Complain(runFile, "picture", picture, "batch", complaint);
  }
  return true;
}
