// Where documents go: their paths beside their inputs or under the output
// directory, the directories on the way opened, made or found missing, a
// link below the output directory refused, each call failing in turn; an
// output directory that can take no document; two inputs of one document
// path; documents up to date to the nanosecond; and a document dated back.
#include "places/document_places.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/arrstr.h>

#include "places/input_identities.h"
#include "places/run_inputs.h"
#include "readers/file_names.h"
#include "support/program_runner.h"
#include "support/twin_files.h"

namespace {

// The inputs of the batch whose documents are placed.
wxArrayString inputs;

// Runs in a fresh tree as the working directory, with the options of the
// run in options_; no document owners are left at the end.
class DocumentPlaces : public ::testing::Test {
 protected:
  // Saves what the tests change, the working directory and the replaceable calls, before they run.
  // The ASSERT stops a test from working in the wrong directory if the change to the tree fails.
  void SetUp() override {
    char* previous = getcwd(nullptr, 0);
    previous_ = previous;
    free(previous);
    // Links in the temporary path are resolved because getcwd reports the resolved path; without
    // this, a name made from root_ might not be recognised as lying below the working directory.
    char* real = realpath(work_.path().c_str(), nullptr);
    root_ = real;
    free(real);
    ASSERT_EQ(chdir(root_.c_str()), 0);
    saved_ = placeCalls;
    savedIdentityStatus_ = inputIdentityStatus;
  }
  void TearDown() override {
    // The real calls come back first, so that nothing after this runs through a fake one.
    placeCalls = saved_;
    inputIdentityStatus = savedIdentityStatus_;
    inputs.Clear();
    // Recording no inputs empties the table of owners, which is global and would otherwise carry
    // over into the next test.
    RecordDocumentOwners(RunOptions(), {});
    RecordInputIdentities(RunOptions(), {});
    // The process returns to where it was while work_ still exists; the members are destroyed
    // after TearDown.
    ASSERT_EQ(chdir(previous_.c_str()), 0);
  }

  // The path of a name of the tree.
  std::string At(const std::string& name) const { return root_ + "/" + name; }

  TemporaryDirectory work_;
  // An absolute path without a slash at its end, so At can add one and substr(1) gives the same
  // path as a relative name.
  std::string root_;
  std::string previous_;
  // Tables with several rows copy this back before each row, so that a fake call put in by one row
  // does not reach the next.
  PlaceCalls saved_;
  decltype(inputIdentityStatus) savedIdentityStatus_;
  RunOptions options_;
};

// Returns the path even when DocumentPath says false; a test that cares passes named to receive
// that answer.
std::string PathOf(const RunOptions& options, const std::string& inputName,
                   bool* named = nullptr) {
  std::string path;
  std::string reason;
  const bool known = DocumentPath(options, NameFromBytes(inputName.c_str()), path, reason);
  if (named != nullptr) *named = known;
  return path;
}

// The rows cover names below the working directory, outside it, and the root itself. ".." yields
// the parent directory with the suffix on its last component, whereas "..." is an ordinary name
// and gives "....tvnek".
TEST_F(DocumentPlaces, DocumentPathIsTheInputsPathUnderTheOutputDirectory) {
  // "%" stands for the tree's path, "^" for its parent's without the
  // leading "/".
  static const struct {
    const char* outputDirectory;
    // The literal with \xDC is split before "ber" because b and e are hexadecimal digits and would
    // be read as part of the escape.
    const char* input;
    const char* path;
  } kCases[] = {
      {"", "a.nek", "a.nek.tvnek"},
      {"", "sub/../a.nek", "sub/../a.nek.tvnek"},
      {"", "%/a.nek", "%/a.nek.tvnek"},
      {"out", "a.nek", "out/a.nek.tvnek"},
      {"out/", "a.nek", "out/a.nek.tvnek"},
      {"out", "./sub//b.nek", "out/sub/b.nek.tvnek"},
      {"out", "sub/../a.nek", "out/a.nek.tvnek"},
      {"out", "%/sub/b.nek", "out/sub/b.nek.tvnek"},
      {"out", "../x.nek", "out/^/x.nek.tvnek"},
      {"out", "sub/../../x.nek", "out/^/x.nek.tvnek"},
      {"out", "/etc/x.nek", "out/etc/x.nek.tvnek"},
      {"out", "/../etc/./x.nek", "out/etc/x.nek.tvnek"},
      {"out", "link/b.nek", "out/link/b.nek.tvnek"},
      {"out", "link/../a.nek", "out/a.nek.tvnek"},
      {"/srv/o", "a.nek", "/srv/o/a.nek.tvnek"},
      {"../o", "sub/b.nek", "../o/sub/b.nek.tvnek"},
      {"out", "sub/", "out/sub.tvnek"},
      {"out", "//sub//b.nek", "out/sub/b.nek.tvnek"},
      {"out", "/", "out/.tvnek"},
      {"out", "..", "out/^.tvnek"},
      {"out", "...", "out/....tvnek"},
      {"out", "sub/./\xDC/../\xDC" "ber.nek", "out/sub/\xDC" "ber.nek.tvnek"},
  };
  ASSERT_EQ(mkdir("sub", 0755), 0);
  // The link tells letters from lookups: followed, "link/../a.nek" would lead to "/a.nek", but the
  // row expects "out/a.nek.tvnek".
  ASSERT_EQ(symlink("/etc", "link"), 0);
  // For a root_ of "/tmp/t" the last slash is at 4, so three characters from position 1 are taken:
  // "tmp".
  const std::string parent = root_.substr(1, root_.rfind('/') - 1);
  for (const auto& row : kCases) {
    SCOPED_TRACE(std::string("-o '") + row.outputDirectory + "' " + row.input);
    options_.outputDirectory = NameFromBytes(row.outputDirectory);
    std::string input = row.input;
    // In an input the mark counts just at the front, where it makes the name absolute and inside
    // the working directory.
    if (input[0] == '%') input = root_ + input.substr(1);
    std::string expected = row.path;
    // One replacement is enough, as no expected path in the table holds more than one mark.
    const size_t tree = expected.find_first_of("%^");
    if (tree != std::string::npos)
      expected.replace(tree, 1, expected[tree] == '%' ? root_ : parent);
    bool named = false;
    EXPECT_EQ(PathOf(options_, input, &named), expected);
    EXPECT_TRUE(named);
  }
}

// Fails as getcwd does, with a null result and errno set, because the reason under test is built
// from errno.
char* NoWorkingDirectory(char*, size_t) {
  errno = ENOENT;
  return nullptr;
}

TEST_F(DocumentPlaces, NameRelativeToAWorkingDirectoryThatCannotBeNamedHasNoPath) {
  placeCalls.workingDirectory = NoWorkingDirectory;
  options_.outputDirectory = "out";
  std::string path;
  std::string reason;
  EXPECT_FALSE(DocumentPath(options_, "sub/../a.nek", path, reason));
  // With no working directory the name is taken from the root: "sub/../a.nek" becomes "/a.nek",
  // and so "a.nek" under "out".
  EXPECT_EQ(path, "out/a.nek.tvnek");
  EXPECT_EQ(reason, "the working directory cannot be named: No such file or directory");
  OutputPlace place;
  EXPECT_EQ(OpenDocumentDirectory(options_, "a.nek", true, place, reason), DirectoryState::kFailed);
  // Although making was allowed, the failure comes before the first step, so not even the output
  // directory is made.
  EXPECT_FALSE(FileExists("out"));
  // An absolute name does not depend on the working directory, so the same failing call does no
  // harm here.
  EXPECT_TRUE(DocumentPath(options_, "/etc/x.nek", path, reason));
  EXPECT_EQ(path, "out/etc/x.nek.tvnek");
  // Without an output directory the document goes beside its input, and the working directory is
  // not asked for at all.
  options_.outputDirectory.clear();
  EXPECT_TRUE(DocumentPath(options_, "a.nek", path, reason));
}

// The caller frees the result, hence strdup. The byte \xDC alone is not valid UTF-8 and shows that
// paths pass through as bytes.
char* WorkingDirectoryOfTheTable(char*, size_t) { return strdup("/srv/w\xDC"); }

// No file is looked up, so the paths need not exist. Climbing past the root stays at the root,
// repeated slashes count as one, and names such as "..." and "..x" are kept because they are
// neither "." nor "..".
TEST_F(DocumentPlaces, CleanAbsolutePathIsTakenFromTheWorkingDirectoryByItsLetters) {
  static const struct {
    const char* path;
    const char* absolute;
  } kCases[] = {
      {"a/./b/../c", "/srv/w\xDC/a/c"},
      {"", "/srv/w\xDC"},
      {".", "/srv/w\xDC"},
      {"..", "/srv"},
      {"../../../..", "/"},
      {"a/", "/srv/w\xDC/a"},
      {"a//b///", "/srv/w\xDC/a/b"},
      {"/", "/"},
      {"//", "/"},
      {"//x", "/x"},
      {"/../x/.", "/x"},
      {"/a/b/..", "/a"},
      {"...", "/srv/w\xDC/..."},
      {"../.../..x", "/srv/.../..x"},
      {"\xE9t\xE9/../\xFF", "/srv/w\xDC/\xFF"},
  };
  placeCalls.workingDirectory = WorkingDirectoryOfTheTable;
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.path);
    std::string absolute;
    std::string reason;
    EXPECT_TRUE(CleanAbsolutePath(row.path, absolute, reason));
    EXPECT_EQ(absolute, row.absolute);
  }
  // Now a relative path must fail, while an absolute one must succeed without the call.
  placeCalls.workingDirectory = NoWorkingDirectory;
  std::string absolute;
  std::string reason;
  EXPECT_FALSE(CleanAbsolutePath("a", absolute, reason));
  EXPECT_EQ(reason, "the working directory cannot be named: No such file or directory");
  EXPECT_TRUE(CleanAbsolutePath("/a/./b", absolute, reason));
  EXPECT_EQ(absolute, "/a/b");
}

// How often each call was made, and which of them fails with what.
int opens = 0;
int makes = 0;
// Counted from 1; 0 matches no call, since the counters are raised before they are compared.
int failingOpen = 0;
int failingMake = 0;
int failingError = 0;

// Fails exactly one call, the one numbered failingOpen; those before and after it go to the
// system.
int CountedOpen(int directory, const char* name, int flags) {
  if (++opens == failingOpen) {
    errno = failingError;
    return -1;
  }
  return openat(directory, name, flags);
}

// The failing make creates nothing, so the tree afterwards shows how far the walk came.
int CountedMake(int directory, const char* name, mode_t mode) {
  if (++makes == failingMake) {
    errno = failingError;
    return -1;
  }
  return mkdirat(directory, name, mode);
}

// Another process makes the directory just before this one does.
int MadeByAnother(int directory, const char* name, mode_t mode) {
  // The directory is really made, and then the error of a lost race is given. OpenStep must take
  // EEXIST as a success and open what is there.
  mkdirat(directory, name, mode);
  errno = EEXIST;
  return -1;
}

// EIO says nothing about whether the entry exists, which tests the paths where a link cannot be
// told from something else.
int FailingStatus(int, const char*, struct stat*, int) {
  errno = EIO;
  return -1;
}

// Each row builds its own tree with shell commands, opens the document's directory once, and then
// checks the state, the place or reason, and which directories exist. The link rows show the
// boundary: a link is followed when it is the output directory and refused below it.
TEST_F(DocumentPlaces, DirectoriesAreOpenedMadeOrFoundMissing) {
  static const struct {
    const char* what;
    const char* setup;
    const char* outputDirectory;
    const char* input;
    bool make;
    // Puts in the row's fake call; a lambda without captures converts to this plain function
    // pointer.
    void (*install)();
    // Given to both the open and the make counter, but it takes effect just for the call that
    // install replaced. In "an open failing" the first open is "out" and the second "out/sub", so
    // 2 fails the step below the output directory.
    int failingCall;
    DirectoryState state;
    // The reason when failed; the name within the directory of place, and
    // that directory's path under the tree, otherwise.
    const char* result;
    // An empty string stands for the tree itself, as when the output directory is the first thing
    // missing.
    const char* directory;
    // Directories under the tree afterwards.
    std::vector<std::string> made;
  } kCases[] = {
      {"all there", "mkdir -p out/sub", "out", "sub/b.nek", true, [] {}, 0,
       DirectoryState::kOpen, "b.nek.tvnek", "out/sub", {"out/", "out/sub/"}},
      {"all made", "", "out/deep", "sub/b.nek", true, [] {}, 0, DirectoryState::kOpen,
       "b.nek.tvnek", "out/deep/sub", {"out/", "out/deep/", "out/deep/sub/"}},
      {"missing, not made", "mkdir out", "out", "sub/more/b.nek", false, [] {}, 0,
       DirectoryState::kToBeMade, "sub", "out", {"out/"}},
      {"the output directory missing, not made", "", "out", "b.nek", false, [] {}, 0,
       DirectoryState::kToBeMade, "out", "", {}},
      {"the output directory a link, followed", "mkdir real && ln -s real out", "out",
       "sub/b.nek", true, [] {}, 0, DirectoryState::kOpen, "b.nek.tvnek", "real/sub",
       {"real/", "real/sub/"}},
      {"the output directory a dangling link", "ln -s nowhere out", "out", "sub/b.nek", true,
       [] {}, 0, DirectoryState::kFailed, "No such file or directory", "", {}},
      {"the output directory a dangling link, not made", "ln -s nowhere out", "out",
       "sub/b.nek", false, [] {}, 0, DirectoryState::kFailed, "No such file or directory", "",
       {}},
      {"a dangling link above the output directory, not made", "ln -s nowhere up", "up/out",
       "b.nek", false, [] {}, 0, DirectoryState::kFailed, "No such file or directory", "", {}},
      {"the output directory a dangling link, its kind unknown", "ln -s nowhere out", "out",
       "b.nek", false, [] { placeCalls.status = FailingStatus; }, 0, DirectoryState::kToBeMade,
       "out", "", {}},
      {"a link below it", "mkdir -p out elsewhere && ln -s ../elsewhere out/sub", "out",
       "sub/b.nek", true, [] {}, 0, DirectoryState::kFailed, "out/sub is a symbolic link",
       "", {"elsewhere/", "out/"}},
      {"a link below it, not made", "mkdir -p out && ln -s nowhere out/sub", "out",
       "sub/x/b.nek", false, [] {}, 0, DirectoryState::kFailed,
       "out/sub is a symbolic link", "", {"out/"}},
      {"a file on the way", "mkdir out && touch out/sub", "out", "sub/b.nek", true, [] {},
       0, DirectoryState::kFailed, "Not a directory", "", {"out/"}},
      {"a file on the way, its kind unknown", "mkdir out && touch out/sub", "out",
       "sub/b.nek", true, [] { placeCalls.status = FailingStatus; }, 0,
       DirectoryState::kFailed, "Not a directory", "", {"out/"}},
      {"an open failing", "mkdir -p out/sub", "out", "sub/b.nek", true,
       [] { placeCalls.openDirectory = CountedOpen; }, 2, DirectoryState::kFailed,
       "Permission denied", "", {"out/", "out/sub/"}},
      {"a make failing", "mkdir out", "out", "sub/b.nek", true,
       [] { placeCalls.makeDirectory = CountedMake; }, 1, DirectoryState::kFailed,
       "Permission denied", "", {"out/"}},
      {"made by another at once", "", "out", "sub/b.nek", true,
       [] { placeCalls.makeDirectory = MadeByAnother; }, 0, DirectoryState::kOpen,
       "b.nek.tvnek", "out/sub", {"out/", "out/sub/"}},
      {"an absolute output directory", "", "%/abs", "b.nek", true, [] {}, 0,
       DirectoryState::kOpen, "b.nek.tvnek", "abs", {"abs/"}},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory tree;
    // The setup commands and the relative output directories all work from here, so this must come
    // before both.
    ASSERT_EQ(chdir(tree.path().c_str()), 0);
    if (*row.setup != '\0') {
      ASSERT_EQ(std::system(row.setup), 0);
    }
    // The fakes and counters of the row before are cleared first, and install comes after, or its
    // replacement would be overwritten.
    placeCalls = saved_;
    opens = 0;
    makes = 0;
    failingOpen = failingMake = row.failingCall;
    failingError = EACCES;
    row.install();
    std::string directory = row.outputDirectory;
    // The mark is filled in at run time because the tree's path is not known when the static table
    // is built.
    if (directory[0] == '%') directory = tree.path() + directory.substr(1);
    options_.outputDirectory = NameFromBytes(directory.c_str());
    OutputPlace place;
    std::string reason;
    EXPECT_EQ(OpenDocumentDirectory(options_, row.input, row.make, place, reason), row.state);
    if (row.state == DirectoryState::kFailed) {
      EXPECT_EQ(reason, row.result);
    } else {
      EXPECT_EQ(place.name, row.result);
      struct stat held;
      struct stat expected;
      // Asking for "." through the held descriptor tells which directory is really open, whatever
      // path was reported. If the descriptor is AT_FDCWD, this is the working directory, which is
      // the tree.
      ASSERT_EQ(fstatat(place.directory, ".", &held, 0), 0);
      ASSERT_EQ(stat(*row.directory == '\0' ? "." : row.directory, &expected), 0);
      EXPECT_EQ(held.st_ino, expected.st_ino);
    }
    if (row.state == DirectoryState::kOpen) {
      // The path in place must agree with what DocumentPath tells for the same input, since the
      // two are put together by separate functions.
      EXPECT_EQ(place.path, PathOf(options_, row.input));
    }
    // Called after a failure too, where it must leave the field at AT_FDCWD just the same.
    CloseDocumentDirectory(place);
    EXPECT_EQ(place.directory, AT_FDCWD);
    std::vector<std::string> directories;
    for (const std::string& name : ListTree(tree.path()))
      if (name.back() == '/') directories.push_back(name);
    // The whole list is compared, so a directory made without leave fails the row as surely as a
    // missing one. The directory names in it end in a slash.
    EXPECT_EQ(directories, row.made);
    // Left before the end of the loop body, where this row's tree is destroyed.
    ASSERT_EQ(chdir(root_.c_str()), 0);
  }
}

// The directory that the fake calls below refuse: on a read-only file
// system by its flags, or by the error access gives; and the paths access
// was asked about, with the mode asked for.
std::string refusedPath;
// Makes the fake file system status report a read-only file system for refusedPath, independently
// of what access says.
bool refusedReadOnly = false;
// With 0 the fake access grants everything, even for refusedPath.
int accessError = 0;
std::vector<std::string> accessed;

int RefusingAccess(const char* path, int mode) {
  // The mode is recorded as " wx" just when both write and search were asked for, so asking for
  // one of them would show as " ?" and fail the comparison.
  accessed.push_back(std::string(path) + (mode == (W_OK | X_OK) ? " wx" : " ?"));
  // Paths are compared letter by letter, so refusedPath must be spelled as OutputTreeWritable
  // arrives at it: "up", not "up/".
  if (accessError == 0 || path != refusedPath) return 0;
  errno = accessError;
  return -1;
}

int RefusingFileSystemStatus(const char* path, struct statvfs* status) {
  *status = {};
  // Reports the flag alone; the other fields stay zero from the line above.
  if (refusedReadOnly && path == refusedPath) status->f_flag = ST_RDONLY;
  return 0;
}

int FailingFileSystemStatus(const char*, struct statvfs*) {
  // The call leaves the flags unset when it fails, so the code under test must not read them.
  errno = ENOSYS;
  return -1;
}

// The output directory, or the deepest directory there is on the way to
// it, that may not be written or is on a read-only file system refuses
// every document; one that cannot be told, a file or a path through a
// file, is left to each document's own making. "%" stands for the tree.
TEST_F(DocumentPlaces, OutputTreeThatCannotTakeDocumentsIsFound) {
  static const struct {
    const char* what;
    const char* setup;
    const char* outputDirectory;
    const char* refused;
    // In the rows refused by this flag the expected list for access is empty, since the question
    // is settled before access is reached.
    bool readOnly;
    int accessError;
    // One row keeps the system's calls, to show that a real writable directory passes without the
    // fakes.
    bool realCalls;
    bool writable;
    // Where the search ended, also when the answer is true: "up//new/out" ends at "up",
    // "out/deeper/" at ".", while "out/" keeps its slash because it exists as named.
    const char* directory;
    const char* reason;
    // What access was asked, empty when it was not asked.
    std::vector<std::string> accessed;
  } kCases[] = {
      {"no output directory", "", "", "", false, 0, false, true, "", "", {}},
      {"writable, by the system's calls", "mkdir out", "out", "", false, 0, true, true, "out",
       "", {}},
      {"writable", "mkdir out", "out/", "", false, 0, false, true, "out/", "", {"out/ wx"}},
      {"not writable", "mkdir out", "out", "out", false, EACCES, false, false, "out",
       "Permission denied", {"out wx"}},
      {"on a read-only file system", "mkdir out", "out", "out", true, 0, false, false, "out",
       "Read-only file system", {}},
      {"read-only as access says", "mkdir out", "out", "out", false, EROFS, false, false, "out",
       "Read-only file system", {"out wx"}},
      {"access failing otherwise", "mkdir out", "out", "out", false, EIO, false, true, "out", "",
       {"out wx"}},
      {"missing, its parent on a read-only file system", "mkdir up", "up//new/out", "up", true, 0,
       false, false, "up", "Read-only file system", {}},
      {"missing, the working directory not writable", "", "out/deeper/", ".", false, EACCES,
       false, false, ".", "Permission denied", {". wx"}},
      {"missing, absolute", "", "%/gone/out", "%", false, EACCES, false, false, "%",
       "Permission denied", {"% wx"}},
      {"a file", "touch out", "out", "out", true, EACCES, false, true, "out", "", {}},
      {"through a file", "touch f", "f/out", "f", true, EACCES, false, true, "f/out", "", {}},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory tree;
    ASSERT_EQ(chdir(tree.path().c_str()), 0);
    if (*row.setup != '\0') {
      ASSERT_EQ(std::system(row.setup), 0);
    }
    // Fills in the tree's path for the first mark. It serves the arguments and the expectations
    // alike, so both sides are spelled the same.
    const auto filled = [&tree](std::string text) {
      const size_t at = text.find('%');
      if (at != std::string::npos) text.replace(at, 1, tree.path());
      return text;
    };
    placeCalls = saved_;
    if (!row.realCalls) {
      placeCalls.access = RefusingAccess;
      placeCalls.fileSystemStatus = RefusingFileSystemStatus;
    }
    refusedPath = filled(row.refused);
    refusedReadOnly = row.readOnly;
    accessError = row.accessError;
    // The list is global and grows with each call of the fake access, so it starts empty for the
    // row.
    accessed.clear();
    options_.outputDirectory = NameFromBytes(filled(row.outputDirectory).c_str());
    std::string directory;
    std::string reason;
    EXPECT_EQ(OutputTreeWritable(options_, directory, reason), row.writable);
    EXPECT_EQ(directory, filled(row.directory));
    EXPECT_EQ(reason, row.reason);
    std::vector<std::string> expected;
    for (const std::string& asked : row.accessed) expected.push_back(filled(asked));
    EXPECT_EQ(accessed, expected);
  }
  // A file system whose flags cannot be had is told by access alone.
  ASSERT_EQ(chdir(root_.c_str()), 0);
  ASSERT_EQ(mkdir("out", 0755), 0);
  placeCalls.access = RefusingAccess;
  placeCalls.fileSystemStatus = FailingFileSystemStatus;
  // The status call now fails, so the flag left over from the last row plays no part and the
  // refusal can come from access alone.
  refusedPath = "out";
  accessError = EROFS;
  options_.outputDirectory = "out";
  std::string directory;
  std::string reason;
  EXPECT_FALSE(OutputTreeWritable(options_, directory, reason));
  EXPECT_EQ(reason, "Read-only file system");
}

// The same file under two names is one input; a name outside the working
// directory and one below it whose path repeats the first's are two, as
// are two files of one inode number on two devices.
TEST_F(DocumentPlaces, SecondInputOfOneDocumentPathMayNotTakeIt) {
  // Below the tree's w/ lies a copy of the tree's path, holding y/a.nek as
  // the tree does; w/l is a link to w/deep/er.
  const std::string copy = "w/" + root_.substr(1);
  // The tree's path is repeated under w as real directories, so that one relative name and one
  // absolute name can share their components. The quotes keep the shell from splitting that path.
  ASSERT_EQ(std::system(("mkdir -p y w/y w/deep/er '" + copy + "/y'").c_str()), 0);
  WriteFileBytes("y/a.nek", kNetHeader);
  WriteFileBytes(copy + "/y/a.nek", "another file\n");
  WriteFileBytes("w/y/a.nek", "another file\n");
  // By letters "l/../.." leads out of w, but followed through the link it leads back to w.
  // "l/../../y/a.nek" thus gets the document path of y/a.nek while it opens w/y/a.nek.
  ASSERT_EQ(symlink("deep/er", "w/l"), 0);
  ASSERT_EQ(chdir("w"), 0);
  static const struct {
    std::vector<std::string> inputs;
    // True for the same name, for another name of the same file, and when the first input does not
    // exist: "gone/../../y/a.nek" cannot be looked up, so it owns nothing and the second may take
    // the path.
    bool mayTake;
    // How w/y/a.nek is looked up: with y/a.nek's inode on its device or
    // on another one, or as it is.
    TwinDevice twin = TwinDevice::kNone;
  } kCases[] = {
      {{"../y/a.nek", "../y/a.nek"}, true},
      {{"../y/a.nek", "./../y/a.nek"}, true},
      {{"../y/a.nek", "l/../../y/a.nek"}, false},
      {{"../y/a.nek", "l/../../y/a.nek"}, true, TwinDevice::kModels},
      {{"../y/a.nek", "l/../../y/a.nek"}, false, TwinDevice::kAnother},
      {{"gone/../../y/a.nek", "../y/a.nek"}, true},
      {{"../y/a.nek", "@/y/a.nek"}, false},
      {{"@/y/a.nek", "../y/a.nek"}, false},
  };
  options_.outputDirectory = "out";
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.inputs[0] + " " + row.inputs[1] + " " +
                 std::to_string(static_cast<int>(row.twin)));
    // Set before DescribeInputs, which must see the row's device and inode for w/y/a.nek.
    twinFiles = {At("w/y/a.nek"), At("y/a.nek"), row.twin};
    inputIdentityStatus = TwinStatusAt;
    inputs.Clear();
    for (std::string input : row.inputs) {
      // For a root_ of "/tmp/t", "@/y/a.nek" becomes "tmp/t/y/a.nek", a name below w. Its document
      // path equals that of "../y/a.nek", whose components are taken from the root.
      if (input[0] == '@') input = root_.substr(1) + input.substr(1);
      inputs.Add(NameFromBytes(input.c_str()));
    }
    const std::vector<RunInput> described = DescribeInputs(options_, inputs, {});
    RecordDocumentOwners(options_, described);
    // Checks the premise of the row: without one shared path the answer below would be true for
    // the wrong reason.
    EXPECT_EQ(described[0].documentPath, described[1].documentPath);
    std::string reason;
    EXPECT_EQ(MayTakeDocumentPath(described[1], reason), row.mayTake);
    // The reason names the first input as it was given, and stays empty when the path may be
    // taken.
    EXPECT_EQ(reason, row.mayTake ? "" : "would replace the document of " +
                                             NameBytes(inputs[0]));
  }
}

void SetModified(const std::string& path, time_t seconds, long nanoseconds) {
  const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  // Sets the access and the modification time alike, and on a link itself rather than on its
  // target.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The input sub/a.nek was changed at 1000 s and 500 ns; its document, as
// setup leaves it, at 1000 s and documentNanoseconds.
TEST_F(DocumentPlaces, DocumentUpToDateIsOneYoungerThanItsInput) {
  static const struct {
    const char* what;
    const char* outputDirectory;
    const char* setup;
    // Compared with the input's 500: at equal seconds 501 is younger, 500 is as old and 499 is
    // older.
    long documentNanoseconds;
    void (*install)();
    bool upToDate;
    // Differs from upToDate for a link to a file, which counts as an earlier document but not as
    // one up to date. A directory in the document's place is neither.
    bool earlier;
  } kCases[] = {
      {"a nanosecond younger", "", "echo d >sub/a.nek.tvnek", 501, [] {}, true, true},
      {"as old", "", "echo d >sub/a.nek.tvnek", 500, [] {}, false, true},
      {"a nanosecond older", "", "echo d >sub/a.nek.tvnek", 499, [] {}, false, true},
      {"missing", "", "", 0, [] {}, false, false},
      {"a link to a younger file", "",
       "echo d >sub/doc && touch -d 2030-01-01 sub/doc && ln -s doc sub/a.nek.tvnek", 501,
       [] {}, false, true},
      {"a directory", "", "mkdir sub/a.nek.tvnek", 501, [] {}, false, false},
      {"not looked up", "", "echo d >sub/a.nek.tvnek", 501,
       [] { placeCalls.status = FailingStatus; }, false, false},
      {"under the output directory", "out", "mkdir -p out/sub && echo d >out/sub/a.nek.tvnek",
       501, [] {}, true, true},
      {"under the output directory, older", "out",
       "mkdir -p out/sub && echo d >out/sub/a.nek.tvnek", 499, [] {}, false, true},
      {"behind a link below the output directory", "out",
       "mkdir -p out elsewhere && ln -s ../elsewhere out/sub && echo d >elsewhere/a.nek.tvnek",
       501, [] {}, false, false},
      {"its directory missing", "out", "mkdir out", 0, [] {}, false, false},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory tree;
    ASSERT_EQ(chdir(tree.path().c_str()), 0);
    ASSERT_EQ(mkdir("sub", 0755), 0);
    WriteFileBytes("sub/a.nek", kNetHeader);
    // A fixed time long past keeps the comparison independent of the clock and of how fast the
    // test runs.
    SetModified("sub/a.nek", 1000, 500);
    if (*row.setup != '\0') {
      ASSERT_EQ(std::system(row.setup), 0);
    }
    const std::string document =
        std::string(*row.outputDirectory == '\0' ? "" : "out/") + "sub/a.nek.tvnek";
    struct stat there;
    // A link is left undated. Its target is dated 2030, so the row is refused for being a link and
    // not for its age.
    if (lstat(document.c_str(), &there) == 0 && !S_ISLNK(there.st_mode))
      SetModified(document, 1000, row.documentNanoseconds);
    options_.outputDirectory = row.outputDirectory;
    placeCalls = saved_;
    row.install();
    std::string path;
    struct stat input;
    const RunInput described = DescribeInput(options_, "sub/a.nek", false);
    EXPECT_EQ(DocumentUpToDate(options_, described, path, input), row.upToDate);
    // The path is given even when the answer is false.
    EXPECT_EQ(path, document);
    // Emptied so that the second function has to fill it by itself.
    path.clear();
    EXPECT_EQ(EarlierDocumentExists(options_, described, path), row.earlier);
    EXPECT_EQ(path, document);
    ASSERT_EQ(chdir(root_.c_str()), 0);
  }
}

// Changes nothing on disk, so the document's times must afterwards be those set before the call.
int FailingSetTimes(int, const char*, const struct timespec*, int) {
  errno = EROFS;
  return -1;
}

// A document dated back has the time given and keeps its access time,
// beside its input or under the output directory; one whose time cannot
// be set, or whose directory is gone, says why.
TEST_F(DocumentPlaces, DocumentDatedBackHasTheInputsEarlierTime) {
  static const struct {
    const char* what;
    const char* outputDirectory;
    const char* setup;
    void (*install)();
    // An empty reason stands for success and so also decides the expected result and times below.
    std::string reason;
  } kCases[] = {
      {"beside its input", "", "echo d >sub/a.nek.tvnek", [] {}, ""},
      {"under the output directory", "out", "mkdir -p out/sub && echo d >out/sub/a.nek.tvnek",
       [] {}, ""},
      {"its time not set", "", "echo d >sub/a.nek.tvnek",
       [] { placeCalls.setTimes = FailingSetTimes; }, "Read-only file system"},
      {"its directory gone", "out", "", [] {}, "No such file or directory"},
  };
  // Has nanoseconds too, so that a time cut to whole seconds would show.
  const timespec earlier = {1000, 500};
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory tree;
    ASSERT_EQ(chdir(tree.path().c_str()), 0);
    ASSERT_EQ(mkdir("sub", 0755), 0);
    WriteFileBytes("sub/a.nek", kNetHeader);
    if (*row.setup != '\0') {
      ASSERT_EQ(std::system(row.setup), 0);
    }
    const std::string document =
        std::string(*row.outputDirectory == '\0' ? "" : "out/") + "sub/a.nek.tvnek";
    struct stat before;
    // In the row without a directory there is no document, and the checks of its times are
    // skipped.
    const bool there = stat(document.c_str(), &before) == 0;
    // Access and modification time both start at 2000 s, so afterwards an access time still at
    // 2000 shows that it was left alone.
    if (there) SetModified(document, 2000, 7);
    options_.outputDirectory = row.outputDirectory;
    placeCalls = saved_;
    row.install();
    std::string reason;
    EXPECT_EQ(DateDocumentBack(options_, "sub/a.nek", earlier, reason), row.reason.empty());
    // For the missing directory the open reports a place still to be made, and the text for ENOENT
    // is added by DateDocumentBack itself.
    EXPECT_EQ(reason, row.reason);
    struct stat after;
    if (there) {
      ASSERT_EQ(stat(document.c_str(), &after), 0);
      EXPECT_EQ(after.st_atim.tv_sec, 2000);
      // 1000 s and 500 ns when dated back; 2000 s and 7 ns, untouched, when the call failed.
      EXPECT_EQ(after.st_mtim.tv_sec, row.reason.empty() ? 1000 : 2000);
      EXPECT_EQ(after.st_mtim.tv_nsec, row.reason.empty() ? 500 : 7);
    }
    ASSERT_EQ(chdir(root_.c_str()), 0);
  }
}

// A document that is an input of the batch, or whose path another input
// has, is none of this input's.
TEST_F(DocumentPlaces, DocumentThatTheRunMayNotWriteIsNotUpToDate) {
  WriteFileBytes("a.nek", kNetHeader);
  WriteFileBytes("a.nek.tvnek", kNetHeader);
  // The document keeps the time of its writing, which is far later than 1000 s, so its age is not
  // what refuses it below.
  SetModified("a.nek", 1000, 0);
  inputs.Add("a.nek");
  const RunInput described = DescribeInput(options_, "a.nek", false);
  // Just a.nek is recorded as an input here, so the document beside it counts as up to date first.
  RecordInputIdentities(RunOptions(), DescribeInputs(RunOptions(), inputs, {}));
  std::string path;
  struct stat input;
  EXPECT_TRUE(DocumentUpToDate(options_, described, path, input));
  EXPECT_EQ(input.st_mtim.tv_sec, 1000) << "the input as it was looked at";
  EXPECT_EQ(input.st_size, static_cast<off_t>(std::string(kNetHeader).size()));
  // The same document is now an input as well. Nothing on disk has changed, so the new answer
  // comes from the recorded identities alone.
  inputs.Add("a.nek.tvnek");
  RecordInputIdentities(RunOptions(), DescribeInputs(RunOptions(), inputs, {}));
  EXPECT_FALSE(DocumentUpToDate(options_, described, path, input));

  ASSERT_EQ(mkdir("w", 0755), 0);
  // Prepares two different files whose names come to one document path: the tree's a.nek, and a
  // copy of its path below w.
  ASSERT_EQ(std::system(("mkdir -p 'w/" + root_.substr(1) + "' out/" + root_.substr(1)).c_str()),
            0);
  WriteFileBytes("w/" + root_.substr(1) + "/a.nek", "another file\n");
  WriteFileBytes("out/" + root_.substr(1) + "/a.nek.tvnek", kNetHeader);
  // From w the absolute name lies outside the working directory and the relative one inside, yet
  // both give the tree's path without its leading slash as components.
  ASSERT_EQ(chdir("w"), 0);
  options_.outputDirectory = "../out";
  inputs.Clear();
  for (const std::string& input : {root_ + "/a.nek", root_.substr(1) + "/a.nek"})
    inputs.Add(NameFromBytes(input.c_str()));
  const std::vector<RunInput> twoNames = DescribeInputs(options_, inputs, {});
  RecordInputIdentities(RunOptions(), twoNames);
  // The first name in the list becomes the owner of the shared path, so the order of inputs
  // decides which of the two may use it.
  RecordDocumentOwners(options_, twoNames);
  EXPECT_TRUE(DocumentUpToDate(options_, twoNames[0], path, input));
  // Both inputs see the same document, but the second is another file than the owner and is
  // refused before the times are compared.
  EXPECT_FALSE(DocumentUpToDate(options_, twoNames[1], path, input));
}

}  // namespace
