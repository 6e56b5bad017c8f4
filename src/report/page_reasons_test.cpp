#include "report/page_reasons.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The failed rows come first in the page's order; the counting ends at the
// first row that did not fail, and reasons of as many files keep the order
// they were first met in.
TEST(CauseCounts, MostFilesFirstTiesInTheOrderMetEachWithItsFirstRow) {
  static const struct {
    std::vector<std::u16string> failedCauses;
    size_t others;
    std::vector<std::u16string> causes;
    std::vector<size_t> files;
    std::vector<size_t> firstRows;
  } kCases[] = {
      {{}, 3, {}, {}, {}},
      {{u"A"}, 0, {u"A"}, {1}, {0}},
      {{u"A", u"B", u"B", u"C", u"A"}, 2, {u"A", u"B", u"C"}, {2, 2, 1}, {0, 1, 3}},
      {{u"C", u"B", u"B", u"A", u"B"}, 1, {u"B", u"C", u"A"}, {3, 1, 1}, {1, 0, 3}},
      {{u"", u"x"}, 1, {u"", u"x"}, {1, 1}, {0, 1}},
  };
  for (const auto& testCase : kCases) {
    std::vector<ReportRow> rows(testCase.failedCauses.size() + testCase.others);
    // A row that did not fail keeps whatever cause it was given.
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i].failed = i < testCase.failedCauses.size();
      rows[i].cause = rows[i].failed ? testCase.failedCauses[i] : std::u16string(u"A");
    }
    std::vector<const ReportRow*> ordered;
    for (const ReportRow& row : rows) ordered.push_back(&row);

    std::vector<std::u16string> causes;
    std::vector<size_t> files;
    std::vector<size_t> firstRows;
    for (const CauseCount& count : CauseCounts(ordered)) {
      causes.push_back(count.cause);
      files.push_back(count.files);
      firstRows.push_back(count.firstRow);
    }
    const size_t index = &testCase - kCases;
    EXPECT_EQ(causes, testCase.causes) << "case " << index;
    EXPECT_EQ(files, testCase.files) << "case " << index;
    EXPECT_EQ(firstRows, testCase.firstRows) << "case " << index;
  }
}

}  // namespace
