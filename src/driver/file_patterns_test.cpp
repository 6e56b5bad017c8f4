// Pattern expansion over a real directory tree: recursion into every
// subdirectory, hidden ones included, subdirectories' matches first, names
// in byte order, links to directories never followed, regular files only
// (no FIFO, no dangling link), a directory that cannot be read said so,
// the letters A to Z in either case when the case is ignored; and the
// directory and names a pattern is split into.
#include "driver/file_patterns.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include "readers/file_names.h"
#include "support/pattern_tree.h"

namespace {

// The walk, its count of files matched only in another case left out.
bool Expand(const std::string& directory, const char* pattern, bool ignoreCase,
            wxArrayString& files) {
  size_t otherCaseFiles = 0;
  return ExpandPattern(NameFromBytes(directory.c_str()), NameFromBytes(pattern), ignoreCase,
                       files, otherCaseFiles);
}

TEST_F(PatternTree, SubdirectoriesFirstEachListingInByteOrder) {
  wxArrayString files;
  EXPECT_TRUE(Expand(Root(), "*.nek", false, files));
  EXPECT_EQ(NamesAsBytes(files),
            Under(Root(), {".hid/.h.nek", ".hid/h.nek", "A/m.nek",
                           "d.nek/inner.nek", "sub/deeper/y.nek", "sub/x.nek",
                           "\xc3\xa9t\xc3\xa9/e.nek", ".hidden.nek", "Z.nek",
                           "a.nek", "b.nek", "bad\xff.nek", "caf\xc3\xa9.nek",
                           "link.nek"}));
}

// Without the case ignored, the files that it would add are counted: those
// that match only in another case, regular files or links to them alone.
TEST_F(PatternTree, IgnoringTheCaseLettersAToZMatchEitherCase) {
  static const struct {
    const char* pattern;
    std::vector<std::string> expected;
    size_t otherCaseFiles;  // without the case ignored
  } kCases[] = {
      {"A.*", {"A.NEK", "a.nek"}, 1},
      {"?.NEK", {".hid/h.nek", "A/m.nek", "sub/deeper/y.nek", "sub/x.nek",
                 "\xc3\xa9t\xc3\xa9/e.nek", "A.NEK", "Z.nek", "a.nek", "b.nek"}, 8},
      {"*.NEK", {".hid/.h.nek", ".hid/h.nek", "A/m.nek", "d.nek/inner.nek",
                 "sub/deeper/y.nek", "sub/x.nek", "\xc3\xa9t\xc3\xa9/e.nek", ".hidden.nek",
                 "A.NEK", "Z.nek", "a.nek", "b.nek", "bad\xff.nek", "caf\xc3\xa9.nek",
                 "link.nek"}, 14},
      {"CAF\xc3\xa9*", {"caf\xc3\xa9.nek"}, 1},
      // Bytes beyond the letters A to Z match only themselves: no É for é.
      {"caf\xc3\x89*", {}, 0},
      {"BAD\xff.NeK", {"bad\xff.nek"}, 1},
      {"NOTES.*", {"sub/notes.nek.txt", "notes.txt"}, 2},
      {"a.nek", {"A.NEK", "a.nek"}, 1},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.pattern);
    wxArrayString files;
    size_t otherCaseFiles = 99;
    EXPECT_TRUE(ExpandPattern(NameFromBytes(Root().c_str()), NameFromBytes(row.pattern), true,
                              files, otherCaseFiles));
    EXPECT_EQ(NamesAsBytes(files), Under(Root(), row.expected));
    EXPECT_EQ(otherCaseFiles, 0u);
    wxArrayString caseKept;
    EXPECT_TRUE(ExpandPattern(NameFromBytes(Root().c_str()), NameFromBytes(row.pattern), false,
                              caseKept, otherCaseFiles));
    EXPECT_EQ(otherCaseFiles, row.otherCaseFiles);
    EXPECT_EQ(caseKept.size() + otherCaseFiles, files.size());
  }
}

// The working directory, named by the empty path, names its files relative
// to it; a directory named as it is keeps its name in front.
TEST_F(PatternTree, WorkingDirectoryNamesItsFilesRelativeToIt) {
  const wxString previous = wxGetCwd();
  ASSERT_EQ(chdir((tree_ / "sub").c_str()), 0);
  wxArrayString files;
  EXPECT_TRUE(Expand("", "?.nek", false, files));
  EXPECT_TRUE(Expand(".", "?.nek", false, files));
  EXPECT_TRUE(Expand("deeper/", "?.nek", false, files));
  ASSERT_EQ(chdir(NameBytes(previous).c_str()), 0);
  EXPECT_EQ(NamesAsBytes(files),
            (std::vector<std::string>{"deeper/y.nek", "x.nek", "./deeper/y.nek", "./x.nek",
                                      "deeper/y.nek"}));
}

TEST_F(PatternTree, AppendsToWhatTheListHolds) {
  wxArrayString files;
  files.Add("first.nek");
  Expand(tree_ / "sub", "?.nek", false, files);
  EXPECT_EQ(NamesAsBytes(files),
            (std::vector<std::string>{"first.nek", Root() + "/sub/deeper/y.nek",
                                      Root() + "/sub/x.nek"}));
}

TEST_F(PatternTree, DirectoryThatCannotBeReadAddsNothingAndFails) {
  wxArrayString files;
  EXPECT_FALSE(Expand(tree_ / "nowhere", "*", false, files));
  EXPECT_FALSE(Expand(tree_ / "a.nek", "*", false, files));
  EXPECT_FALSE(Expand(tree_ / "fifo.nek", "*", false, files));
  EXPECT_TRUE(files.empty());
}

int FailToLookUp(const char*, struct stat*) {
  errno = EACCES;
  return -1;
}

// The directory passed over is known by what it is, not by how it is
// named; one that cannot be looked up, or is none, is walked as any other.
TEST_F(PatternTree, DirectoryPassedOverIsLeftOutHoweverItIsNamed) {
  const std::string kEte = "\xc3\xa9t\xc3\xa9/e.nek";
  const std::vector<std::string> kAll = {".hid/h.nek", "A/m.nek", "sub/deeper/y.nek",
                                         "sub/x.nek",  kEte,      "Z.nek",
                                         "a.nek",      "b.nek"};
  const struct {
    const char* passedOver;  // under the tree, "" for the tree's path itself
    bool lookUpFails;
    std::vector<std::string> files;
  } kCases[] = {
      {"sub", false, {".hid/h.nek", "A/m.nek", kEte, "Z.nek", "a.nek", "b.nek"}},
      {"./sub/deeper/..", false, {".hid/h.nek", "A/m.nek", kEte, "Z.nek", "a.nek", "b.nek"}},
      {"linkdir", false, {".hid/h.nek", "A/m.nek", kEte, "Z.nek", "a.nek", "b.nek"}},
      {"sub/deeper", false,
       {".hid/h.nek", "A/m.nek", "sub/x.nek", kEte, "Z.nek", "a.nek", "b.nek"}},
      {"A", false,
       {".hid/h.nek", "sub/deeper/y.nek", "sub/x.nek", kEte, "Z.nek", "a.nek", "b.nek"}},
      {"", false, kAll},
      {"nowhere", false, kAll},
      {"a.nek", false, kAll},
      {"sub", true, kAll},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(std::string(row.passedOver) + (row.lookUpFails ? ", not looked up" : ""));
    if (row.lookUpFails) lookUpPassedOverDirectory = FailToLookUp;
    PassOverDirectory(*row.passedOver == '\0' ? Root() : tree_ / row.passedOver);
    lookUpPassedOverDirectory = stat;
    wxArrayString files;
    EXPECT_TRUE(Expand(Root(), "?.nek", false, files));
    EXPECT_EQ(NamesAsBytes(files), Under(Root(), row.files));
  }
  PassOverDirectory("");
  wxArrayString files;
  Expand(Root(), "x.nek", false, files);
  EXPECT_EQ(NamesAsBytes(files), Under(Root(), {"sub/x.nek"}));
}

TEST(SplitPattern, DirectoryBeforeTheLastSlashNamesAfterIt) {
  struct SplitCase {
    const char* parameter;
    // Empty for the working directory.
    const char* directory;
    const char* names;
  };
  static const SplitCase kCases[] = {
      {"*.nek", "", "*.nek"},
      {"sub/*.nek", "sub", "*.nek"},
      {"a/b*/c*.nek", "a/b*", "c*.nek"},
      {"./*", ".", "*"},
      {"/*.nek", "/", "*.nek"},
      {"/srv/nets/*", "/srv/nets", "*"},
      {"caf\xc3\xa9/\xff*", "caf\xc3\xa9", "\xff*"},
  };
  for (const SplitCase& row : kCases) {
    SCOPED_TRACE(row.parameter);
    wxString directory = "before";
    wxString names;
    SplitPattern(NameFromBytes(row.parameter), directory, names);
    EXPECT_EQ(NameBytes(directory), row.directory);
    EXPECT_EQ(NameBytes(names), row.names);
  }
}

}  // namespace
