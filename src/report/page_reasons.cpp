/*
 * Groups the failed rows by cause and lists the groups as links. A row's position in the page's
 * order is its number throughout, so a link to #row-3 works only if the table is written from the
 * same order.
 */
#include "report/page_reasons.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "report/page_numbers.h"

std::vector<CauseCount> CauseCounts(const std::vector<const ReportRow*>& ordered) {
  // The keys view the causes held by the rows, which outlive this call.
  std::map<std::u16string_view, size_t> index;
  std::vector<CauseCount> causes;
  for (size_t i = 0; i < ordered.size() && ordered[i]->failed; ++i) {
    // A new cause gets the next place, a known one keeps its own: A, B, B, C, A gives A 2 from row
    // 0, B 2 from row 1, C 1 from row 3.
    const auto found = index.emplace(ordered[i]->cause, causes.size());
    if (found.second) causes.push_back({ordered[i]->cause, 0, i});
    ++causes[found.first->second].files;
  }
  std::stable_sort(causes.begin(), causes.end(), [](const CauseCount& a, const CauseCount& b) {
    return a.files > b.files;
  });
  return causes;
}

void WriteReasonPanel(MarkupWriter& writer, const std::vector<CauseCount>& causes) {
  if (causes.empty()) return;
  writer.Start(u"h2").EndWithText(u"h2", u"Why files failed");
  writer.Start(u"ul").Attribute(u"id", u"reasons").Open();
  for (const CauseCount& cause : causes) {
    writer.Start(u"li").Open();
    writer.Start(u"a")
        .Attribute(u"href", u"#row-" + DigitsText(cause.firstRow))
        .TextAttribute(u"data-reason", cause.cause)
        .EndWithText(u"a", cause.cause);
    writer.Start(u"span")
        .Attribute(u"class", u"count")
        .EndWithText(u"span", u"(" + DigitsText(cause.files) +
                                  (cause.files == 1 ? u" file)" : u" files)"));
    writer.Close(u"li");
  }
  writer.Close(u"ul");
}
