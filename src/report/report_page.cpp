#include "report/report_page.h"

#include <cstdio>
#include <string_view>

#include "markup/markup_writer.h"

namespace {

const char16_t kStyle[] = uR"(
body { font-family: sans-serif; margin: 1.5em; color: #1a1a1a; background: #ffffff; }
h1 { font-size: 1.4em; margin: 0 0 0.4em 0; }
p { margin: 0.4em 0; }
p.ended { color: #a00000; font-weight: bold; }
table { border-collapse: collapse; font-size: 0.9em; margin-top: 0.6em; }
th, td { border: 1px solid #b8b8b8; padding: 0.25em 0.5em; text-align: left; vertical-align: top; }
th { background: #e8e8e8; cursor: pointer; position: sticky; top: 0; }
th[aria-sort="ascending"]::after { content: " \25B2"; }
th[aria-sort="descending"]::after { content: " \25BC"; }
td.reason { min-width: 14em; }
td.number { text-align: right; font-variant-numeric: tabular-nums; }
tr.failed td { background: #fbe6e6; }
tr.failed td.status { color: #a00000; font-weight: bold; }
td.picture a { display: inline-block; width: 16em; height: 10em; }
td.picture img { width: 16em; height: 10em; object-fit: contain; border: 1px solid #d8d8d8; }
@media print { th { position: static; } }
)";

// Sorts the rows by a column when its head is clicked, again the other way
// round, and shows only the rows of the status chosen that hold the text
// typed. The page holds a link to each picture; the picture itself takes
// the link's place once its row comes near the view. Images in the page
// from the start would cost a browser time for each row before it shows
// any, and not every browser defers loading="lazy" ones. A picture that
// cannot be loaded is said in its cell.
const char16_t kScript[] = uR"(
(function () {
  var table = document.getElementById('files');
  var body = table.tBodies[0];
  var rows = Array.prototype.slice.call(body.rows);
  var heads = Array.prototype.slice.call(table.tHead.rows[0].cells);
  var filter = document.getElementById('filter');
  var status = document.getElementById('status');
  var shown = document.getElementById('shown');
  var texts = rows.map(function (row) { return row.textContent.toLowerCase(); });
  rows.forEach(function (row, index) { row.order = index; });

  function update() {
    var text = filter.value.toLowerCase();
    var wanted = status.value;
    var count = 0;
    rows.forEach(function (row) {
      var show = (wanted === '' || row.getAttribute('data-status') === wanted) &&
          texts[row.order].indexOf(text) !== -1;
      if (row.hidden === show) row.hidden = !show;
      if (show) ++count;
    });
    shown.textContent = count + ' of ' + rows.length + ' files shown';
    lookSoon();
  }

  function keyOf(row, column, numeric) {
    var text = row.cells[column].textContent;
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

  var pending = Array.prototype.slice.call(document.querySelectorAll('td.picture a'));
  // Puts the picture that link leads to in its place.
  function load(link) {
    var image = document.createElement('img');
    image.setAttribute('loading', 'lazy');
    image.alt = 'picture of ' + link.parentNode.parentNode.cells[0].textContent;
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
  update();
  loadNearView();
})();
)";

struct Column {
  const char16_t* head;
  bool number;
};

const Column kColumns[] = {
    {u"File", false},        {u"Status", false},      {u"Line", true},
    {u"Reason", false},      {u"Places", true},       {u"Transitions", true},
    {u"Coarse nodes", true}, {u"Arcs", true},         {u"Comments", true},
    {u"Input bytes", true},  {u"Document bytes", true}, {u"Seconds", true},
    {u"Document", false},    {u"Picture", false},
};

const char16_t* const kStatuses[] = {u"failed", u"written", u"up to date", u"checked"};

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

void TextCell(MarkupWriter& writer, std::u16string_view text) {
  writer.Start(u"td").EndWithText(u"td", text);
}

void NumberCell(MarkupWriter& writer, const std::optional<uint64_t>& value) {
  writer.Start(u"td").Attribute(u"class", u"number").EndWithText(u"td", value ? Digits(*value) : u"");
}

void PictureCell(MarkupWriter& writer, const ReportRow& row) {
  writer.Start(u"td").Attribute(u"class", u"picture");
  if (row.pictureLink.empty()) {
    writer.EndWithText(u"td", u"");
    return;
  }
  writer.Open();
  writer.Start(u"a").TextAttribute(u"href", Ascii(row.pictureLink)).EndWithText(u"a", u"picture");
  writer.Close(u"td");
}

std::optional<uint64_t> Held(const ReportRow& row, uint64_t HeldElements::*count) {
  if (!row.held) return std::nullopt;
  return (*row.held).*count;
}

void Row(MarkupWriter& writer, const ReportRow& row) {
  writer.Start(u"tr");
  if (row.failed) writer.Attribute(u"class", u"failed");
  writer.TextAttribute(u"data-status", row.status).Open();
  TextCell(writer, row.input);
  writer.Start(u"td").Attribute(u"class", u"status").EndWithText(u"td", row.status);
  NumberCell(writer, row.line == 0 ? std::nullopt : std::optional<uint64_t>(row.line));
  writer.Start(u"td").Attribute(u"class", u"reason").EndWithText(u"td", row.reason);
  for (uint64_t HeldElements::*count :
       {&HeldElements::places, &HeldElements::transitions, &HeldElements::coarseNodes,
        &HeldElements::arcs, &HeldElements::comments})
    NumberCell(writer, Held(row, count));
  NumberCell(writer, row.inputBytes);
  NumberCell(writer, row.documentBytes);
  writer.Start(u"td").Attribute(u"class", u"number").EndWithText(u"td", Seconds(row.seconds));
  TextCell(writer, row.document);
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
  writer.Start(u"title").EndWithText(
      u"title", u"nek2travix report: " + Digits(summary.files) + u" files, " +
                    Digits(FilesIn(summary, FileStatus::kFailed)) + u" failed");
  writer.Start(u"style").Open();
  writer.Markup(kStyle);
  writer.Close(u"style");
  writer.Close(u"head");
}

void Controls(MarkupWriter& writer) {
  writer.Start(u"p").Attribute(u"id", u"controls").Open();
  writer.Start(u"label").Attribute(u"for", u"status").EndWithText(u"label", u"Show ");
  writer.Start(u"select").Attribute(u"id", u"status").Open();
  writer.Start(u"option").Attribute(u"value", u"").EndWithText(u"option", u"every file");
  for (const char16_t* status : kStatuses)
    writer.Start(u"option").Attribute(u"value", status).EndWithText(u"option", status);
  writer.Close(u"select");
  writer.Start(u"label").Attribute(u"for", u"filter").EndWithText(u"label", u" holding ");
  writer.Start(u"input").Attribute(u"id", u"filter").Attribute(u"type", u"search").End();
  writer.Start(u"span").Attribute(u"id", u"shown").EndWithText(u"span", u"");
  writer.Close(u"p");
}

void Table(MarkupWriter& writer, const std::vector<ReportRow>& rows) {
  writer.Start(u"table").Attribute(u"id", u"files").Open();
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
  for (const bool failed : {true, false})
    for (const ReportRow& row : rows)
      if (row.failed == failed) Row(writer, row);
  writer.Close(u"tbody");
  writer.Close(u"table");
}

}  // namespace

void WriteReportPage(const RunSummary& summary, const std::vector<ReportRow>& rows,
                     xercesc::XMLFormatTarget& target) {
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
  if (!summary.endedBy.empty())
    writer.Start(u"p").Attribute(u"class", u"ended").EndWithText(u"p", summary.endedBy);
  Controls(writer);
  Table(writer, rows);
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
  if (directory.empty() || directory.back() != '/') directory += '/';
  size_t common = 0;
  for (size_t i = 0; i < directory.size() && i < path.size() && directory[i] == path[i]; ++i)
    if (directory[i] == '/') common = i + 1;
  std::string link;
  for (size_t i = common; i < directory.size(); ++i)
    if (directory[i] == '/') link += "../";
  static const char kDigits[] = "0123456789ABCDEF";
  for (size_t i = common; i < path.size(); ++i) {
    const unsigned char byte = path[i];
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || std::string_view("-._~/").find(byte) !=
                                                           std::string_view::npos;
    if (plain) {
      link += static_cast<char>(byte);
    } else {
      link += '%';
      link += kDigits[byte >> 4];
      link += kDigits[byte & 0xF];
    }
  }
  return link;
}
