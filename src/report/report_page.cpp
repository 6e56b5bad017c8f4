#include "report/report_page.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <string_view>

#include "markup/markup_writer.h"
#include "readers/hex_digits.h"

namespace {

const char16_t kStyle[] = uR"(
body { font-family: sans-serif; margin: 1em; color: #1a1a1a; background: #ffffff; }
h1 { font-size: 1.4em; margin: 0 0 0.4em 0; }
h2 { font-size: 1.05em; margin: 0.8em 0 0.3em 0; }
p { margin: 0.4em 0; }
p.ended { color: #a00000; font-weight: bold; }
code { font-family: monospace; overflow-wrap: anywhere; }
ul#reasons { margin: 0.2em 0; padding-left: 1.4em; max-height: 12em; overflow-y: auto; }
ul#reasons a { overflow-wrap: anywhere; }
select { max-width: 24em; }
table { border-collapse: collapse; font-size: 0.85em; margin-top: 0.6em; width: 100%;
        table-layout: fixed; }
th, td { border: 1px solid #b8b8b8; padding: 0.2em 0.3em; text-align: left; vertical-align: top;
         overflow-wrap: anywhere; }
th { background: #e8e8e8; cursor: pointer; position: sticky; top: 0; font-size: 0.8em;
     overflow-wrap: normal; }
th[aria-sort="ascending"]::after { content: " \25B2"; }
th[aria-sort="descending"]::after { content: " \25BC"; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; }
tr.failed td { background: #fbe6e6; }
tr.failed td.status { color: #a00000; font-weight: bold; }
div.line-text { margin-top: 0.3em; color: #5a1a1a; }
div.line-text code { background: #fff4f4; white-space: pre-wrap; }
td.picture a.picture { display: block; height: 4.5em; }
td.picture img { display: block; width: 100%; height: 4.5em; object-fit: contain;
                 border: 1px solid #d8d8d8; background: #ffffff; }
@media print { th { position: static; } }
)";

// Sorts the rows by a column when its head is clicked, again the other way
// round, and shows only the rows of the status and reason chosen that
// hold the text typed, in any case, with what those rows hold in all; a
// link of the panel of reasons chooses its reason. The page holds a link
// to each picture; a thumbnail of the picture goes into the link once its
// row comes near the view. Images in the page from the start would cost a
// browser time for each row before it shows any, and not every browser
// defers loading="lazy" ones. A picture that cannot be loaded is said in
// its cell.
const char16_t kScript[] = uR"(
(function () {
  var table = document.getElementById('files');
  var body = table.tBodies[0];
  var rows = Array.prototype.slice.call(body.rows);
  var heads = Array.prototype.slice.call(table.tHead.rows[0].cells);
  var filter = document.getElementById('filter');
  var status = document.getElementById('status');
  var reason = document.getElementById('reason');
  var shown = document.getElementById('shown');
  var totals = Array.prototype.slice.call(document.querySelectorAll('#totals span'));
  var firstCount = 4;
  var texts = rows.map(function (row) { return row.textContent.toLowerCase(); });
  var counts = rows.map(function (row) {
    return totals.map(function (total, index) {
      var text = row.cells[firstCount + index].textContent;
      return text === '' ? 0 : parseFloat(text);
    });
  });
  rows.forEach(function (row, index) { row.order = index; });

  function update() {
    var text = filter.value.toLowerCase();
    var wanted = status.value;
    var because = reason.value;
    var count = 0;
    var sums = totals.map(function () { return 0; });
    rows.forEach(function (row) {
      var show = (wanted === '' || row.getAttribute('data-status') === wanted) &&
          (because === '' || row.getAttribute('data-reason') === because) &&
          texts[row.order].indexOf(text) !== -1;
      if (row.hidden === show) row.hidden = !show;
      if (!show) return;
      ++count;
      counts[row.order].forEach(function (value, index) { sums[index] += value; });
    });
    shown.textContent = count + ' of ' + rows.length + ' files shown';
    totals.forEach(function (total, index) { total.textContent = String(sums[index]); });
    lookSoon();
  }

  function keyOf(row, column, numeric) {
    var text = row.cells[column].textContent.trim();
    if (!numeric) return text;
    return text === '' ? -Infinity : parseFloat(text);
  }

  heads.forEach(function (head, column) {
    head.addEventListener('click', function () {
      var numeric = head.classList.contains('number');
      var direction = head.getAttribute('aria-sort') === 'ascending' ? -1 : 1;
      heads.forEach(function (other) { other.removeAttribute('aria-sort'); });
      head.setAttribute('aria-sort', direction === 1 ? 'ascending' : 'descending');
      rows.sort(function (a, b) {
        var x = keyOf(a, column, numeric);
        var y = keyOf(b, column, numeric);
        var order = numeric ? (x === y ? 0 : (x > y ? 1 : -1)) : x.localeCompare(y);
        return direction * order || a.order - b.order;
      });
      rows.forEach(function (row) { body.appendChild(row); });
      lookSoon();
    });
  });

  Array.prototype.forEach.call(document.querySelectorAll('#reasons a'), function (link) {
    link.addEventListener('click', function (event) {
      event.preventDefault();
      reason.value = link.getAttribute('data-reason');
      update();
      table.scrollIntoView();
    });
  });

  var pending = Array.prototype.slice.call(document.querySelectorAll('a.picture'));
  // Puts the thumbnail of the picture that link leads to in it.
  function load(link) {
    var image = document.createElement('img');
    image.setAttribute('loading', 'lazy');
    image.alt = 'picture of ' + link.parentNode.parentNode.cells[0].textContent.trim();
    image.addEventListener('error', function () {
      link.parentNode.replaceChild(document.createTextNode('picture not found'), link);
    });
    image.src = link.getAttribute('href');
    link.replaceChild(image, link.firstChild);
  }
  // Loads the pictures of the rows shown that lie within two screens of
  // the view, once a frame at most.
  var looking = false;
  function loadNearView() {
    looking = false;
    var reach = window.innerHeight * 2;
    var near = [];
    pending = pending.filter(function (link) {
      if (link.getClientRects().length === 0) return true;
      var box = link.getBoundingClientRect();
      if (box.bottom < -reach || box.top > reach) return true;
      near.push(link);
      return false;
    });
    // Measured first, then loaded: a load between two measures would have
    // the whole table laid out again.
    near.forEach(load);
  }
  function lookSoon() {
    if (looking) return;
    looking = true;
    window.requestAnimationFrame(loadNearView);
  }
  window.addEventListener('scroll', lookSoon);
  window.addEventListener('resize', lookSoon);

  filter.addEventListener('input', update);
  status.addEventListener('change', update);
  reason.addEventListener('change', update);
  update();
  loadNearView();
})();
)";

// A column's head and its width, in ems of the table's text, none for
// the columns of paths and reasons, which share what is left: the table
// is laid out by these alone, so no cell widens it. Each is as wide as its
// head's longest word or its widest number.
struct Column {
  const char16_t* head;
  bool number;
  const char16_t* width;
};

const Column kColumns[] = {
    {u"File", false, nullptr},           {u"Status", false, u"5.2em"},
    {u"Line", true, u"3.4em"},           {u"Reason", false, nullptr},
    {u"Places", true, u"4em"},           {u"Transitions", true, u"5.8em"},
    {u"Coarse nodes", true, u"4em"},     {u"Arcs", true, u"4em"},
    {u"Comments", true, u"5.4em"},       {u"Input bytes", true, u"5em"},
    {u"Document bytes", true, u"5.4em"}, {u"Seconds", true, u"4.2em"},
    {u"Document", false, nullptr},       {u"Picture", false, u"8em"},
};

const char16_t* const kStatuses[] = {u"failed", u"written", u"up to date", u"checked"};

// What the files shown hold in all, in the order of their columns.
uint64_t HeldElements::*const kHeldCounts[] = {
    &HeldElements::places, &HeldElements::transitions, &HeldElements::coarseNodes,
    &HeldElements::arcs, &HeldElements::comments};
const char16_t* const kHeldWords[] = {u" places, ", u" transitions, ", u" coarse nodes, ",
                                      u" arcs and ", u" comments."};

std::u16string Digits(uint64_t value) {
  char text[24];
  snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string Seconds(double seconds) {
  char text[32];
  snprintf(text, sizeof text, "%.3f", seconds);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A cell of text, a link to link unless that is empty; the text of the
// cell begins with the link's.
void LinkCell(MarkupWriter& writer, std::u16string_view text, const std::string& link) {
  writer.Start(u"td");
  if (link.empty()) {
    writer.EndWithText(u"td", text);
    return;
  }
  writer.Markup(u">");
  writer.Start(u"a").TextAttribute(u"href", Ascii(link)).EndWithText(u"a", text);
  writer.Close(u"td");
}

void NumberCell(MarkupWriter& writer, const std::optional<uint64_t>& value) {
  writer.Start(u"td").Attribute(u"class", u"number").EndWithText(u"td", value ? Digits(*value) : u"");
}

void ReasonCell(MarkupWriter& writer, const ReportRow& row) {
  writer.Start(u"td").Attribute(u"class", u"reason");
  if (!row.lineText) {
    writer.EndWithText(u"td", row.reason);
    return;
  }
  writer.Open();
  writer.Start(u"span").EndWithText(u"span", row.reason);
  writer.Start(u"div").Attribute(u"class", u"line-text").Open();
  writer.Start(u"span").EndWithText(u"span", u"line " + Digits(row.line) + u": ");
  writer.Start(u"code").EndWithText(u"code", *row.lineText);
  writer.Close(u"div");
  writer.Close(u"td");
}

void PictureCell(MarkupWriter& writer, const ReportRow& row) {
  writer.Start(u"td").Attribute(u"class", u"picture");
  if (row.pictureLink.empty()) {
    writer.EndWithText(u"td", u"");
    return;
  }
  writer.Open();
  writer.Start(u"a")
      .Attribute(u"class", u"picture")
      .TextAttribute(u"href", Ascii(row.pictureLink))
      .EndWithText(u"a", u"picture");
  writer.Close(u"td");
}

std::optional<uint64_t> Held(const ReportRow& row, uint64_t HeldElements::*count) {
  if (!row.held) return std::nullopt;
  return (*row.held).*count;
}

// The reasons files failed for, each with how many, most first, and the
// first row of each in the page's order, which is also its anchor's
// number.
struct CauseCount {
  std::u16string cause;
  size_t files = 0;
  size_t firstRow = 0;
};

// The rows in the page's order: the failed ones first.
std::vector<const ReportRow*> PageOrder(const std::vector<ReportRow>& rows) {
  std::vector<const ReportRow*> ordered;
  ordered.reserve(rows.size());
  for (const bool failed : {true, false})
    for (const ReportRow& row : rows)
      if (row.failed == failed) ordered.push_back(&row);
  return ordered;
}

std::vector<CauseCount> CauseCounts(const std::vector<const ReportRow*>& ordered) {
  std::map<std::u16string_view, size_t> index;
  std::vector<CauseCount> causes;
  for (size_t i = 0; i < ordered.size() && ordered[i]->failed; ++i) {
    const auto found = index.emplace(ordered[i]->cause, causes.size());
    if (found.second) causes.push_back({ordered[i]->cause, 0, i});
    ++causes[found.first->second].files;
  }
  std::stable_sort(causes.begin(), causes.end(), [](const CauseCount& a, const CauseCount& b) {
    return a.files > b.files;
  });
  return causes;
}

void Row(MarkupWriter& writer, const ReportRow& row, size_t number,
         const std::vector<size_t>& firstRows) {
  writer.Start(u"tr");
  if (std::binary_search(firstRows.begin(), firstRows.end(), number))
    writer.Attribute(u"id", u"row-" + Digits(number));
  if (row.failed) writer.Attribute(u"class", u"failed");
  writer.TextAttribute(u"data-status", row.status);
  if (row.failed) writer.TextAttribute(u"data-reason", row.cause);
  writer.Open();
  LinkCell(writer, row.input, row.inputLink);
  writer.Start(u"td").Attribute(u"class", u"status").EndWithText(u"td", row.status);
  NumberCell(writer, row.line == 0 ? std::nullopt : std::optional<uint64_t>(row.line));
  ReasonCell(writer, row);
  for (uint64_t HeldElements::*count : kHeldCounts) NumberCell(writer, Held(row, count));
  NumberCell(writer, row.inputBytes);
  NumberCell(writer, row.documentBytes);
  writer.Start(u"td").Attribute(u"class", u"number").EndWithText(u"td", Seconds(row.seconds));
  LinkCell(writer, row.document, row.documentLink);
  PictureCell(writer, row);
  writer.Close(u"tr");
}

std::u16string CountsText(const RunSummary& summary) {
  std::u16string text = Digits(summary.files) + u" files: ";
  for (size_t i = 0; i < kFileStatuses; ++i) {
    const std::string words = kStatusNames[i].words;
    text += Digits(summary.byStatus[i]) + u" " + std::u16string(words.begin(), words.end()) + u", ";
  }
  return text + u"in " + Seconds(summary.seconds) + u" s.";
}

void Head(MarkupWriter& writer, const RunSummary& summary) {
  writer.Start(u"head").Open();
  writer.Start(u"meta").Attribute(u"charset", u"utf-8").End();
  writer.Start(u"meta")
      .Attribute(u"name", u"viewport")
      .Attribute(u"content", u"width=device-width, initial-scale=1")
      .End();
  writer.Start(u"title").EndWithText(
      u"title", u"nek2travix report: " + Digits(summary.files) + u" files, " +
                    Digits(FilesIn(summary, FileStatus::kFailed)) + u" failed");
  writer.Start(u"style").Open();
  writer.Markup(kStyle);
  writer.Close(u"style");
  writer.Close(u"head");
}

void Reasons(MarkupWriter& writer, const std::vector<CauseCount>& causes) {
  if (causes.empty()) return;
  writer.Start(u"h2").EndWithText(u"h2", u"Why files failed");
  writer.Start(u"ul").Attribute(u"id", u"reasons").Open();
  for (const CauseCount& cause : causes) {
    writer.Start(u"li").Open();
    writer.Start(u"a")
        .Attribute(u"href", u"#row-" + Digits(cause.firstRow))
        .TextAttribute(u"data-reason", cause.cause)
        .EndWithText(u"a", cause.cause);
    writer.Start(u"span")
        .Attribute(u"class", u"count")
        .EndWithText(u"span", u"(" + Digits(cause.files) +
                                  (cause.files == 1 ? u" file)" : u" files)"));
    writer.Close(u"li");
  }
  writer.Close(u"ul");
}

void Controls(MarkupWriter& writer, const std::vector<CauseCount>& causes) {
  writer.Start(u"p").Attribute(u"id", u"controls").Open();
  writer.Start(u"label").Attribute(u"for", u"status").EndWithText(u"label", u"Show ");
  writer.Start(u"select").Attribute(u"id", u"status").Open();
  writer.Start(u"option").Attribute(u"value", u"").EndWithText(u"option", u"every file");
  for (const char16_t* status : kStatuses)
    writer.Start(u"option").Attribute(u"value", status).EndWithText(u"option", status);
  writer.Close(u"select");
  writer.Start(u"label").Attribute(u"for", u"reason").EndWithText(u"label", u" failed for ");
  writer.Start(u"select").Attribute(u"id", u"reason").Open();
  writer.Start(u"option").Attribute(u"value", u"").EndWithText(u"option", u"any reason or none");
  for (const CauseCount& cause : causes)
    writer.Start(u"option").TextAttribute(u"value", cause.cause).EndWithText(u"option", cause.cause);
  writer.Close(u"select");
  writer.Start(u"label").Attribute(u"for", u"filter").EndWithText(u"label", u" holding ");
  writer.Start(u"input").Attribute(u"id", u"filter").Attribute(u"type", u"search").End();
  writer.Start(u"span").Attribute(u"id", u"shown").EndWithText(u"span", u"");
  writer.Close(u"p");
}

// What the rows hold in all; the script says it again of the rows shown.
void Totals(MarkupWriter& writer, const std::vector<ReportRow>& rows) {
  writer.Start(u"p").Attribute(u"id", u"totals").Open();
  writer.Start(u"strong").EndWithText(u"strong", u"The files shown hold ");
  for (size_t i = 0; i < std::size(kHeldCounts); ++i) {
    uint64_t total = 0;
    for (const ReportRow& row : rows) total += Held(row, kHeldCounts[i]).value_or(0);
    writer.Start(u"span").EndWithText(u"span", Digits(total));
    writer.Start(u"em").EndWithText(u"em", kHeldWords[i]);
  }
  writer.Close(u"p");
}

void Table(MarkupWriter& writer, const std::vector<const ReportRow*>& ordered,
           const std::vector<CauseCount>& causes) {
  std::vector<size_t> firstRows;
  for (const CauseCount& cause : causes) firstRows.push_back(cause.firstRow);
  std::sort(firstRows.begin(), firstRows.end());
  writer.Start(u"table").Attribute(u"id", u"files").Open();
  writer.Start(u"colgroup").Open();
  for (const Column& column : kColumns) {
    writer.Start(u"col");
    if (column.width != nullptr)
      writer.Attribute(u"style", std::u16string(u"width: ") + column.width);
    writer.End();
  }
  writer.Close(u"colgroup");
  writer.Start(u"thead").Open();
  writer.Start(u"tr").Open();
  for (const Column& column : kColumns) {
    writer.Start(u"th");
    if (column.number) writer.Attribute(u"class", u"number");
    writer.EndWithText(u"th", column.head);
  }
  writer.Close(u"tr");
  writer.Close(u"thead");
  writer.Start(u"tbody").Open();
  for (size_t i = 0; i < ordered.size(); ++i) Row(writer, *ordered[i], i, firstRows);
  writer.Close(u"tbody");
  writer.Close(u"table");
}

}  // namespace

void WriteReportPage(const RunSummary& summary, std::u16string_view commonDirectory,
                     const std::vector<ReportRow>& rows, xercesc::XMLFormatTarget& target) {
  const std::vector<const ReportRow*> ordered = PageOrder(rows);
  const std::vector<CauseCount> causes = CauseCounts(ordered);
  MarkupWriter writer(target);
  writer.Markup(u"<!DOCTYPE html>\n");
  writer.Start(u"html")
      .Attribute(u"xmlns", u"http://www.w3.org/1999/xhtml")
      .Attribute(u"lang", u"en")
      .Open();
  Head(writer, summary);
  writer.Start(u"body").Open();
  writer.Start(u"h1").EndWithText(u"h1", u"nek2travix report");
  writer.Start(u"p").Attribute(u"id", u"counts").EndWithText(u"p", CountsText(summary));
  if (!commonDirectory.empty()) {
    writer.Start(u"p").Attribute(u"id", u"directory").Open();
    writer.Start(u"span").EndWithText(u"span", u"Paths are relative to ");
    writer.Start(u"code").EndWithText(u"code", commonDirectory);
    writer.Close(u"p");
  }
  if (!summary.endedBy.empty())
    writer.Start(u"p").Attribute(u"class", u"ended").EndWithText(u"p", summary.endedBy);
  Reasons(writer, causes);
  Controls(writer, causes);
  Totals(writer, rows);
  Table(writer, ordered, causes);
  writer.Start(u"script").Open();
  writer.Markup(u"//<![CDATA[");
  writer.Markup(kScript);
  writer.Markup(u"//]]>\n");
  writer.Close(u"script");
  writer.Close(u"body");
  writer.Close(u"html");
  writer.Flush();
}

std::string RelativeLink(const std::string& pageDirectory, const std::string& path) {
  std::string directory = pageDirectory;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  const std::string relative =
      std::filesystem::path(path).lexically_relative(directory).native();
  std::string link;
  for (const char c : relative) {
    const unsigned char byte = c;
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || std::string_view("-._~/").find(byte) !=
                                                           std::string_view::npos;
    if (plain) {
      link += c;
    } else {
      link += '%';
      AppendHexDigits(link, byte, HexLetters::kCapital);
    }
  }
  return link;
}
