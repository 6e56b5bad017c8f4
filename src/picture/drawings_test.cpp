#include "picture/drawings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/document_fixture.h"

namespace {

TEST(ReadCoordinate, TakesIntegersAsWrittenAndNothingElse) {
  static const struct {
    const char16_t* text;
    bool read;
    double value;
  } kCases[] = {
      {u"0", true, 0},       {u"-15", true, -15},  {u"007", true, 7},
      {u"", false, 0},       {u"-", false, 0},     {u"1-2", false, 0},
      {u"+3", false, 0},     {u" 3", false, 0},    {u"123456789012345", true, 123456789012345},
      {u"1234567890123456", false, 0},             {u"--1", false, 0},
  };
  for (const auto& row : kCases) {
    double value = -99;
    EXPECT_EQ(ReadCoordinate(row.text, value), row.read) << Latin1(row.text);
    EXPECT_EQ(value, row.read ? row.value : -99) << Latin1(row.text);
  }
}

// A comment's lines end at "\n" or "\r", or at a pair of the two in either
// order; a break at the start is no line, one at the end ends an empty
// last line.
TEST(CommentLines, BreakAtEachNewlineOrPairOfThemButNotAtTheStart) {
  static const struct {
    const char16_t* text;
    std::vector<std::u16string> lines;
  } kCases[] = {
      {u"", {u""}},
      {u"one", {u"one"}},
      {u"\n\rone", {u"one"}},
      {u"\rone", {u"one"}},
      {u"one\r\ntwo", {u"one", u"two"}},
      {u"one\n\rtwo", {u"one", u"two"}},
      {u"one\n\ntwo", {u"one", u"", u"two"}},
      {u"one\r\rtwo", {u"one", u"", u"two"}},
      {u"one\n\r\n\rtwo", {u"one", u"", u"two"}},
      {u"\n\n", {u"", u""}},
      {u"one\n", {u"one", u""}},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(Latin1(row.text));
    std::vector<std::u16string> lines;
    for (const std::u16string_view line : CommentLines(row.text)) lines.emplace_back(line);
    EXPECT_EQ(lines, row.lines);
  }
}

}  // namespace
