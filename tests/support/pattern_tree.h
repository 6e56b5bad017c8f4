// A directory tree for file-name patterns: nested and hidden directories,
// names beyond ASCII (one of them not UTF-8), names that must not match, a
// directory whose name matches, a link loop, links to a directory and to a
// file, a dangling link and FIFOs.
#ifndef NEK2TRAVIX_TESTS_SUPPORT_PATTERN_TREE_H_
#define NEK2TRAVIX_TESTS_SUPPORT_PATTERN_TREE_H_

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/arrstr.h>

#include "support/program_runner.h"

// The names as the bytes they stand for.
std::vector<std::string> NamesAsBytes(const wxArrayString& names);

class PatternTree : public ::testing::Test {
 protected:
  void SetUp() override;

  std::string Root() const { return tree_.path(); }

  // The expected names, each under prefix.
  static std::vector<std::string> Under(const std::string& prefix,
                                        const std::vector<std::string>& names);

  TemporaryDirectory tree_;
};

#endif  // NEK2TRAVIX_TESTS_SUPPORT_PATTERN_TREE_H_
