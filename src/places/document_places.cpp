/*
 * Turns an input's name into the path of its document and walks to the document's directory one
 * component at a time, so that what follows works from an open descriptor and a single name.
 * DocumentPath and OpenDocumentDirectory take the components below the output directory from the
 * same helper, which keeps the path shown and the place opened in step. The checks on existing
 * documents open that place without making anything, look at the entry and close it again. Two
 * globals are shared: placeCalls, the replaceable system calls, and documentOwners, which
 * RecordDocumentOwners must fill before MayTakeDocumentPath or DocumentUpToDate can notice a
 * clash.
 */
#include "places/document_places.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "places/input_identities.h"
#include "readers/file_names.h"

namespace {

// openat takes a variable argument list, so its address does not fit a pointer with three fixed
// parameters; this wrapper does.
int OpenDirectoryAt(int directory, const char* name, int flags) {
  return openat(directory, name, flags);
}

}  // namespace

// The initializers are matched to the fields of PlaceCalls by position, so both must be kept in
// the same order.
PlaceCalls placeCalls = {getcwd, OpenDirectoryAt, mkdirat, fstatat, utimensat, access, statvfs};

namespace {

constexpr char kDocumentSuffix[] = ".tvnek";

// Device and inode together tell whether two names lead to one file; the name is kept for the
// quick comparison and for the message.
struct DocumentOwner {
  std::string inputName;
  dev_t device;
  ino_t inode;
};

// Keyed by document path. It stays empty without an output directory, and then no input is
// refused.
std::unordered_map<std::string, DocumentOwner> documentOwners;

// The names between the slashes of path.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> components;
  // For "a//b" the starts are 0, 2 and 3: "a" is taken, the empty piece at 2 is dropped, "b" is
  // taken, and the next start, 5, lies past the size 4 and ends the loop.
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

std::string Joined(const std::vector<std::string>& components) {
  std::string path;
  for (const std::string& component : components)
    path += (path.empty() ? "" : "/") + component;
  return path;
}

// On failure path keeps its earlier value, which ComponentsBelowOutputDirectory relies on to fall
// back to the root.
bool WorkingDirectory(std::string& path, std::string& reason) {
  // With a null buffer and size 0 the C library allocates the result, so a replacement must also
  // return memory that free accepts.
  char* named = placeCalls.workingDirectory(nullptr, 0);
  if (named == nullptr) {
    reason = std::string("the working directory cannot be named: ") + std::strerror(errno);
    return false;
  }
  path = named;
  free(named);
  return true;
}

// path followed from the absolute path base, "." and ".." taken away by
// their letters, without a slash at its end but for the root's.
std::filesystem::path CleanPath(const std::string& base, const std::string& path) {
  // Appending an absolute path to base drops base, so callers may pass either kind. From "/srv/w",
  // "../o/" becomes "/srv/o/" here and loses its slash below.
  std::string cleaned = (std::filesystem::path(base) / path).lexically_normal().native();
  while (cleaned.size() > 1 && cleaned.back() == '/') cleaned.pop_back();
  return cleaned;
}

// The components of the document's path below the output directory, the
// last one its name. False, with the reason, when the working directory
// cannot be named for a name relative to it, whose components are then
// taken from the root.
bool ComponentsBelowOutputDirectory(const wxString& inputName,
                                    std::vector<std::string>& below, std::string& reason) {
  const std::string name = NameBytes(inputName);
  const bool absolute = !name.empty() && name[0] == '/';
  std::string working = "/";
  // The working directory is asked for even when the name is absolute, since an absolute name
  // inside it is shortened as well. If that fails, an absolute name is still placed, from the
  // root.
  const bool workingNamed = WorkingDirectory(working, reason);
  const std::filesystem::path cleaned = CleanPath(absolute ? "/" : working, name);
  // From "/w", "/w/sub/b.nek" gives "sub/b.nek" and "/x.nek" gives "../x.nek". A leading ".."
  // therefore marks a name outside, and a lone "." the working directory itself; both take their
  // components from the root instead.
  const std::filesystem::path fromWorking = cleaned.lexically_relative(working);
  const bool belowWorking = !fromWorking.empty() && *fromWorking.begin() != "." &&
                            *fromWorking.begin() != "..";
  below.clear();
  for (const std::filesystem::path& component :
       belowWorking ? fromWorking : cleaned.relative_path())
    below.push_back(component.native());
  // The root itself leaves no components. The empty one added here makes the document ".tvnek" and
  // lets callers rely on a last element being there.
  if (below.empty()) below.push_back("");
  below.back() += kDocumentSuffix;
  return absolute || workingNamed;
}

std::string PathUnderOutputDirectory(const RunOptions& options,
                                     const std::vector<std::string>& below) {
  std::string path = NameBytes(options.outputDirectory);
  // back() needs a name that is not empty; both callers have dealt with a missing output directory
  // before they come here.
  if (path.back() != '/') path += '/';
  return path + Joined(below);
}

// A lookup that fails also gives false, so the caller then reports the error of the open instead
// of naming a link.
bool IsSymbolicLink(int directory, const std::string& name) {
  struct stat entry;
  return placeCalls.status(directory, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(entry.st_mode);
}

// A dangling link, followed, is missing to the open but there to the
// making, after which the open finds it missing all the same.
DirectoryState MissingOrDangling(int directory, const std::string& name, std::string& reason) {
  struct stat entry;
  // Looks at the entry itself, not at what a link leads to. A lookup failing for whatever reason
  // counts as missing, while one that succeeds has found an entry that the open called missing.
  if (placeCalls.status(directory, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return DirectoryState::kToBeMade;
  reason = std::strerror(ENOENT);
  return DirectoryState::kFailed;
}

// Opens name in directory as the next directory on the way, through a
// symbolic link only when follow is set, made first where it is missing
// and make is set; shown is its path as the run names it.
DirectoryState OpenStep(int directory, const std::string& name, bool follow, bool make,
                        const std::string& shown, int& opened, std::string& reason) {
  // O_DIRECTORY turns away plain files. With O_NOFOLLOW beside it a symbolic link fails with
  // ENOTDIR too, which is why the reason below needs a second look to tell the two apart.
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  opened = placeCalls.openDirectory(directory, name.c_str(), flags);
  if (opened >= 0) return DirectoryState::kOpen;
  if (errno == ENOENT && !make) return MissingOrDangling(directory, name, reason);
  // Another process of the run may make the same directory at once.
  if (errno == ENOENT && (placeCalls.makeDirectory(directory, name.c_str(), 0777) == 0 ||
                          errno == EEXIST)) {
    // Making a directory gives no descriptor, so it is opened anew, with the same flags: a link
    // that took the name meanwhile is still refused below the output directory.
    opened = placeCalls.openDirectory(directory, name.c_str(), flags);
    if (opened >= 0) return DirectoryState::kOpen;
  }
  // Kept at once, because the lookup in IsSymbolicLink may overwrite errno.
  const int error = errno;
  reason = error == ENOTDIR && !follow && IsSymbolicLink(directory, name)
               ? shown + " is a symbolic link"
               : std::strerror(error);
  return DirectoryState::kFailed;
}

// A directory still to be made, or the document in it, whose name is
// longer than a name may be fails as its making or renaming would.
bool NamesFit(std::vector<std::string>::const_iterator first,
              std::vector<std::string>::const_iterator end, const std::string& document,
              std::string& reason) {
  // The limit is in bytes and includes the suffix: where NAME_MAX is 255, an input name of 249
  // bytes gives a document name that just fits, one of 250 does not.
  const auto tooLong = [](const std::string& name) { return name.size() > NAME_MAX; };
  if (std::none_of(first, end, tooLong) && !tooLong(document)) return true;
  reason = std::strerror(ENAMETOOLONG);
  return false;
}

// AT_FDCWD and the -1 of a failed open are both negative, so neither reaches close.
void CloseDescriptor(int descriptor) {
  if (descriptor >= 0) close(descriptor);
}

// The directory that path names without its last component, by its
// letters.
std::string ParentByLetters(const std::string& path) {
  // Trailing slashes are skipped first, then the last component, then the slashes before it:
  // "up//new/out" gives "up//new", and that gives "up". A single relative component gives ".", and
  // "/x" gives "/".
  const size_t last = path.find_last_not_of('/');
  if (last == std::string::npos) return "/";
  const size_t slash = path.rfind('/', last);
  if (slash == std::string::npos) return ".";
  const size_t kept = path.find_last_not_of('/', slash);
  return kept == std::string::npos ? "/" : path.substr(0, kept + 1);
}

}  // namespace

bool DocumentPath(const RunOptions& options, const wxString& inputName, std::string& path,
                  std::string& reason) {
  if (options.outputDirectory.empty()) {
    // Without an output directory the name is used as it was given, "." and ".." included.
    path = NameBytes(inputName) + kDocumentSuffix;
    return true;
  }
  std::vector<std::string> below;
  const bool named = ComponentsBelowOutputDirectory(inputName, below, reason);
  path = PathUnderOutputDirectory(options, below);
  return named;
}

bool OutputTreeWritable(const RunOptions& options, std::string& directory, std::string& reason) {
  if (options.outputDirectory.empty()) return true;
  directory = NameBytes(options.outputDirectory);
  struct stat found;
  // Climbs while the path is missing, and ends at the latest at "." or "/". An error other than
  // ENOENT, such as a file in the middle of the path, leaves the matter to the making of the
  // documents.
  while (placeCalls.status(AT_FDCWD, directory.c_str(), &found, 0) != 0) {
    if (errno != ENOENT || directory == "." || directory == "/") return true;
    directory = ParentByLetters(directory);
  }
  if (!S_ISDIR(found.st_mode)) return true;
  struct statvfs fileSystem;
  int error = 0;
  // The read-only flag is asked first, so access is not called when it is set. Otherwise both
  // write and search permission are needed to add an entry, and just EACCES and EROFS count as a
  // refusal.
  if (placeCalls.fileSystemStatus(directory.c_str(), &fileSystem) == 0 &&
      (fileSystem.f_flag & ST_RDONLY) != 0)
    error = EROFS;
  else if (placeCalls.access(directory.c_str(), W_OK | X_OK) != 0 &&
           (errno == EACCES || errno == EROFS))
    error = errno;
  if (error == 0) return true;
  reason = std::strerror(error);
  return false;
}

void RecordDocumentOwners(const RunOptions& options, const std::vector<RunInput>& inputs) {
  documentOwners.clear();
  if (options.outputDirectory.empty()) return;
  for (const RunInput& input : inputs) {
    if (!input.exists || !input.documentNamed) continue;
    // emplace leaves an entry that is already there alone, so the first existing input with a path
    // stays its owner.
    documentOwners.emplace(input.documentPath,
                           DocumentOwner{NameBytes(input.name), input.device, input.inode});
  }
}

bool MayTakeDocumentPath(const RunInput& input, std::string& reason) {
  const auto owner = documentOwners.find(input.documentPath);
  // An equal name settles it without a look at the file, so an input listed twice passes even if
  // it is gone by now.
  if (owner == documentOwners.end() || owner->second.inputName == NameBytes(input.name))
    return true;
  if (input.exists && input.device == owner->second.device && input.inode == owner->second.inode)
    return true;
  reason = "would replace the document of " + owner->second.inputName;
  return false;
}

DirectoryState OpenDocumentDirectory(const RunOptions& options, const wxString& inputName,
                                     bool make, OutputPlace& place, std::string& reason) {
  if (options.outputDirectory.empty()) {
    place = PlaceOfPath(NameBytes(inputName) + kDocumentSuffix);
    return DirectoryState::kOpen;
  }
  std::vector<std::string> below;
  // This fails before anything is opened or made, and before place is touched.
  if (!ComponentsBelowOutputDirectory(inputName, below, reason)) return DirectoryState::kFailed;
  const std::string top = NameBytes(options.outputDirectory);
  place = OutputPlace();
  place.path = PathUnderOutputDirectory(options, below);
  const bool absolute = top[0] == '/';
  // A relative output directory starts from the working directory, which needs no descriptor of
  // its own; an absolute one starts from an opened root.
  int directory = AT_FDCWD;
  if (absolute &&
      (directory = placeCalls.openDirectory(AT_FDCWD, "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) <
          0) {
    reason = std::strerror(errno);
    return DirectoryState::kFailed;
  }
  // The steps: the output directory's own components, links followed as
  // the user named them, then those below it.
  std::vector<std::string> steps = Components(top);
  const size_t followed = steps.size();
  // The last component is the document's name, so it is left out of the directories to open.
  steps.insert(steps.end(), below.begin(), below.end() - 1);
  DirectoryState state = DirectoryState::kOpen;
  std::string shown;
  for (size_t i = 0; i < steps.size() && state == DirectoryState::kOpen; ++i) {
    shown = i == 0 && !absolute ? steps[i] : shown + "/" + steps[i];
    int next = -1;
    state = OpenStep(directory, steps[i], i < followed, make, shown, next, reason);
    // The deepest directory found stays open and passes to place, even when a name turns out too
    // long, so the caller must still close it.
    if (state == DirectoryState::kToBeMade) {
      place.directory = directory;
      place.name = steps[i];
      return NamesFit(steps.begin() + i, steps.end(), below.back(), reason) ? state
                                                                           : DirectoryState::kFailed;
    }
    // The parent is let go once the next step has been tried. After a failed step directory is -1,
    // so the return below leaves nothing open.
    CloseDescriptor(directory);
    directory = next;
  }
  if (state != DirectoryState::kOpen) return state;
  place.directory = directory;
  place.name = below.back();
  return state;
}

void CloseDocumentDirectory(OutputPlace& place) {
  CloseDescriptor(place.directory);
  // With the field reset, a second call closes nothing.
  place.directory = AT_FDCWD;
}

bool CleanAbsolutePath(const std::string& path, std::string& absolute, std::string& reason) {
  std::string working = "/";
  // An empty path counts as relative and yields the working directory itself.
  const bool relative = path.empty() || path[0] != '/';
  if (relative && !WorkingDirectory(working, reason)) return false;
  absolute = CleanPath(working, path).native();
  return true;
}

std::string PictureName(const std::string& documentName) {
  const std::string suffix = ".tvnek";
  // The size is compared first because the subtraction would wrap around for a shorter name.
  // "a.nek.tvnek" keeps 5 of its 11 characters and becomes "a.nek.svg"; a name without the suffix
  // is kept whole.
  const size_t kept = documentName.size() >= suffix.size() &&
                              documentName.compare(documentName.size() - suffix.size(),
                                                   suffix.size(), suffix) == 0
                          ? documentName.size() - suffix.size()
                          : documentName.size();
  return documentName.substr(0, kept) + ".svg";
}

namespace {

// True when name in directory is a regular file, not an input of the
// batch, whose modification time is later than that of input: one of the
// same time may have been written before a change within the same tick of
// the clock.
bool MadeSince(int directory, const std::string& name, const struct stat& input) {
  struct stat made;
  // The entry is looked at without following it, so a link to a younger file does not count as a
  // document made since.
  if (placeCalls.status(directory, name.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(made.st_mode) || IsInputFile(directory, name))
    return false;
  const timespec& written = made.st_mtim;
  const timespec& changed = input.st_mtim;
  return written.tv_sec > changed.tv_sec ||
         (written.tv_sec == changed.tv_sec && written.tv_nsec > changed.tv_nsec);
}

}  // namespace

bool DocumentUpToDate(const RunOptions& options, const RunInput& input, std::string& path,
                      struct stat& file) {
  path = input.documentPath;
  std::string reason;
  // The input's status is put into file here, before MadeSince compares against it; a link to the
  // input is followed.
  if (!input.documentNamed ||
      placeCalls.status(AT_FDCWD, NameBytes(input.name).c_str(), &file, 0) != 0 ||
      !S_ISREG(file.st_mode) || !MayTakeDocumentPath(input, reason))
    return false;
  OutputPlace place;
  const bool upToDate =
      OpenDocumentDirectory(options, input.name, false, place, reason) == DirectoryState::kOpen &&
      MadeSince(place.directory, place.name, file) &&
      (!options.drawPictures || MadeSince(place.directory, PictureName(place.name), file));
  // Closed whatever the outcome, since a place still to be made holds an open directory as well.
  CloseDocumentDirectory(place);
  return upToDate;
}

bool EarlierDocumentExists(const RunOptions& options, const RunInput& input, std::string& path) {
  path = input.documentPath;
  std::string reason;
  OutputPlace place;
  struct stat document;
  // Unlike MadeSince, this follows a link at the document's own name; a link among the directories
  // below the output directory still fails in the open.
  const bool exists =
      OpenDocumentDirectory(options, input.name, false, place, reason) == DirectoryState::kOpen &&
      placeCalls.status(place.directory, place.name.c_str(), &document, 0) == 0 &&
      S_ISREG(document.st_mode);
  CloseDocumentDirectory(place);
  return exists;
}

bool DateDocumentBack(const RunOptions& options, const wxString& inputName,
                      const timespec& modified, std::string& reason) {
  OutputPlace place;
  const DirectoryState state = OpenDocumentDirectory(options, inputName, false, place, reason);
  if (state != DirectoryState::kOpen) {
    // A missing directory is a state without a reason of its own, so the reason is supplied here.
    if (state == DirectoryState::kToBeMade) reason = std::strerror(ENOENT);
    CloseDocumentDirectory(place);
    return false;
  }
  // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
  // modification time.
  const timespec times[2] = {{0, UTIME_OMIT}, modified};
  const bool dated =
      placeCalls.setTimes(place.directory, place.name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
  // errno is read before the directory is closed, as close may change it.
  if (!dated) reason = std::strerror(errno);
  CloseDocumentDirectory(place);
  return dated;
}
