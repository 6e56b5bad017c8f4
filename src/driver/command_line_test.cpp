// Pattern expansion over a real directory tree: recursion into every
// subdirectory, hidden ones included, subdirectories' matches first, names
// in byte order, links to directories never followed, regular files only
// (no FIFO, no dangling link), a directory that cannot be read said so; and
// how a parameter becomes entries of inputFiles.
#include "driver/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include "driver/file_names.h"
#include "support/program_runner.h"

namespace {

std::vector<std::string> Bytes(const wxArrayString& names) {
  std::vector<std::string> bytes;
  for (const wxString& name : names) bytes.push_back(NameBytes(name));
  return bytes;
}

// A tree with nested and hidden directories, names beyond ASCII (one of them
// not UTF-8), names that must not match, a directory whose name matches, a
// link loop and links to a directory and to a file.
class PatternTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* directory :
         {"sub", "sub/deeper", ".hid", "A", "d.nek", "\xc3\xa9t\xc3\xa9"})
      ASSERT_EQ(mkdir((tree_ / directory).c_str(), 0755), 0) << directory;
    for (const char* file :
         {"b.nek", "a.nek", ".hidden.nek", "Z.nek", "notes.txt", "A.NEK",
          "caf\xc3\xa9.nek", "bad\xff.nek", "sub/x.nek", "sub/deeper/y.nek",
          "sub/notes.nek.txt", ".hid/h.nek", ".hid/.h.nek", "A/m.nek",
          "d.nek/inner.nek", "\xc3\xa9t\xc3\xa9/e.nek"})
      WriteFileBytes(tree_ / file, kNetHeader);
    for (const auto& [link, target] :
         {std::pair<const char*, const char*>{"loop", "."},
          {"sub/updir", "../A"},
          {"linkdir", "sub"},
          {"ldir.nek", "sub"},
          {"link.nek", "a.nek"}})
      ASSERT_EQ(symlink(target, (tree_ / link).c_str()), 0) << link;
    ASSERT_EQ(symlink("nowhere", (tree_ / "dangling.nek").c_str()), 0);
    ASSERT_EQ(mkfifo((tree_ / "fifo.nek").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((tree_ / "sub/deeper/fifo.nek").c_str(), 0644), 0);
  }

  std::string Root() const { return tree_.path(); }

  // The expected names, each under prefix.
  static std::vector<std::string> Under(const std::string& prefix,
                                        const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(prefix + "/" + name);
    return paths;
  }

  TemporaryDirectory tree_;
};

TEST_F(PatternTree, SubdirectoriesFirstEachListingInByteOrder) {
  wxArrayString files;
  EXPECT_TRUE(ExpandPattern(NameFromBytes(Root().c_str()), "*.nek", files));
  EXPECT_EQ(Bytes(files),
            Under(Root(), {".hid/.h.nek", ".hid/h.nek", "A/m.nek",
                           "d.nek/inner.nek", "sub/deeper/y.nek", "sub/x.nek",
                           "\xc3\xa9t\xc3\xa9/e.nek", ".hidden.nek", "Z.nek",
                           "a.nek", "b.nek", "bad\xff.nek", "caf\xc3\xa9.nek",
                           "link.nek"}));
}

TEST_F(PatternTree, AppendsToWhatTheListHolds) {
  wxArrayString files;
  files.Add("first.nek");
  ExpandPattern(NameFromBytes((tree_ / "sub").c_str()), "?.nek", files);
  EXPECT_EQ(Bytes(files),
            (std::vector<std::string>{"first.nek", Root() + "/sub/deeper/y.nek",
                                      Root() + "/sub/x.nek"}));
}

TEST_F(PatternTree, DirectoryThatCannotBeReadAddsNothingAndFails) {
  wxArrayString files;
  EXPECT_FALSE(ExpandPattern(NameFromBytes((tree_ / "nowhere").c_str()), "*", files));
  EXPECT_FALSE(ExpandPattern(NameFromBytes((tree_ / "a.nek").c_str()), "*", files));
  EXPECT_FALSE(ExpandPattern(NameFromBytes((tree_ / "fifo.nek").c_str()), "*", files));
  EXPECT_TRUE(files.empty());
}

// Runs with the tree as working directory and an empty inputFiles.
class FileArguments : public PatternTree {
 protected:
  void SetUp() override {
    PatternTree::SetUp();
    char* previous = getcwd(nullptr, 0);
    previous_ = previous;
    free(previous);
    ASSERT_EQ(chdir(Root().c_str()), 0);
    cwd_ = NameBytes(wxGetCwd());
    inputFiles.Clear();
  }
  void TearDown() override {
    inputFiles.Clear();
    ASSERT_EQ(chdir(previous_.c_str()), 0);
  }

  std::string previous_;
  std::string cwd_;
};

struct ArgumentCase {
  std::vector<std::string> parameters;
  // "@" at the start of a name stands for the working directory, "%" for
  // the tree's path as the test made it.
  std::vector<std::string> expected;
};

TEST_F(FileArguments, ParametersBecomeNamesInOrder) {
  static const ArgumentCase kCases[] = {
      {{"plain.nek"}, {"plain.nek"}},
      {{"missing.nek", "a.nek", "missing.nek"},
       {"missing.nek", "a.nek", "missing.nek"}},
      {{"a?.nek"}, {"a?.nek"}},
      {{"[ab].nek"}, {"[ab].nek"}},
      {{"caf\xc3\xa9.nek", "bad\xff.nek"}, {"caf\xc3\xa9.nek", "bad\xff.nek"}},
      {{"nothing*.zz"}, {}},
      {{"nowhere/*.nek"}, {}},
      {{"*.txt"}, {"@/sub/notes.nek.txt", "@/notes.txt"}},
      {{"sub/*.nek"}, {"sub/deeper/y.nek", "sub/x.nek"}},
      {{"sub/*"}, {"sub/deeper/y.nek", "sub/notes.nek.txt", "sub/x.nek"}},
      {{"./sub/deeper/*"}, {"./sub/deeper/y.nek"}},
      {{"%/sub/*.nek"}, {"%/sub/deeper/y.nek", "%/sub/x.nek"}},
      {{"sub/x*", "a.nek", "sub/x*"}, {"sub/x.nek", "a.nek", "sub/x.nek"}},
      {{"\xc3\xa9t\xc3\xa9/*.nek", "*\xff*"},
       {"\xc3\xa9t\xc3\xa9/e.nek", "@/bad\xff.nek"}},
  };
  for (const ArgumentCase& row : kCases) {
    std::string trace;
    for (const std::string& parameter : row.parameters) trace += parameter + " ";
    SCOPED_TRACE(trace);
    inputFiles.Clear();
    for (std::string parameter : row.parameters) {
      if (parameter[0] == '%') parameter = Root() + parameter.substr(1);
      AddFileArgument(NameFromBytes(parameter.c_str()));
    }
    std::vector<std::string> expected;
    for (const std::string& name : row.expected) {
      if (name[0] == '@') expected.push_back(cwd_ + name.substr(1));
      else if (name[0] == '%') expected.push_back(Root() + name.substr(1));
      else expected.push_back(name);
    }
    EXPECT_EQ(Bytes(inputFiles), expected);
  }
}

}  // namespace
