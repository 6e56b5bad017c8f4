/*
 * Holds the style sheet and script as raw UTF-16 literals and writes them into the page unescaped.
 * The script runs as soon as it is read, so the table, the filter fields and the totals must stand
 * ahead of it. It reads each row's text and counts once, then update() hides rows and adds up the
 * rest, while a click on a head reorders them. Both end in lookSoon(), which has loadNearView()
 * run in the next frame, as scrolling and resizing do. Its firstCount of 4 is the column of
 * places, and the spans in #totals must follow the order of the columns from there.
 */
#include "report/page_style_script.h"

namespace {

// The fixed table layout makes the widths of the col elements hold whatever the cells contain. The
// picture link has its height before its thumbnail is there, so a row does not grow when one loads
// and the rows below stay where they are. The arrows of the heads hang on aria-sort, which the
// script sets; their backslashes are escapes of CSS, which the raw literal leaves alone. The
// pre-wrap keeps the runs of spaces in a quoted line. Printed, the heads no longer stick to the
// top.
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

}  // namespace

void WritePageStyle(MarkupWriter& writer) {
  writer.Start(u"style").Open();
  // Goes in as it is, without a CDATA section, which holds as long as the style sheet has no "<"
  // or "&" in it.
  writer.Markup(kStyle);
  writer.Close(u"style");
}

// The script contains "<" and "&&", which XML would take for markup outside a CDATA section. HTML
// knows no such section in a script, so both of its marks stand behind "//", where JavaScript
// skips them. The script must therefore never contain "]]>" or a closing script tag.
void WritePageScript(MarkupWriter& writer) {
  writer.Start(u"script").Open();
  writer.Markup(u"//<![CDATA[");
  // Begins with a line break, which ends the comment before it; without that the script's first
  // line would be commented out too. Rows keep their first position in row.order, which finds
  // their stored text and counts after any sorting and settles ties in both directions. An empty
  // number cell sorts as -Infinity, below 0, but adds 0 to the totals. Links in hidden rows have
  // no boxes and stay pending until shown. In a window 800 pixels high, a picture loads once its
  // top is at most 1600 below the view's top.
  writer.Markup(kScript);
  // The literal ends with a line break as well, so this comment starts a line of its own.
  writer.Markup(u"//]]>\n");
  writer.Close(u"script");
}
