// How a parameter becomes entries of inputFiles: as it is, or the files
// its '*' pattern matches, in the working directory or the one it names.
#include "driver/command_line.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include "driver/file_names.h"
#include "support/pattern_tree.h"

namespace {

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
    EXPECT_EQ(NamesAsBytes(inputFiles), expected);
  }
}

}  // namespace
