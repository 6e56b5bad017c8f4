// The page of --report as a second parser and a real browser read it: a
// row for every file of the batch, failures first, each picture it links
// there beside the page's own directory, names read back as they are in
// the pictures; the same page with workers; nothing else of the run
// changed by it. A page that would stand in the place of another file of
// the run is a wrong command line. A run of workers that a signal ends
// writes the page of the files that had ended; a run without workers
// writes none.
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_runner.h"
#include "support/svg_elements.h"

namespace {

// A net of one place and one transition, whose place is named by the
// Latin-1 bytes given.
std::string NetWithPlaceNamed(const std::string& name) {
  return "# NEK V4.3 petri net\n"
         "P {1\nx \"" + name + "\" 0 1 0 [0] 0\nM 0 I 1 N 0 40 40 -15 -20 0 0\n}\n"
         "T {1\nx \"weiter\" 0 0 [0] 0 0\nM 0 I 2 N 0 120 40 -15 -20 0 0 0\n}\n";
}

// A name of markup characters, the end of a CDATA section and a Latin-1
// letter, as a file name and as a place's name.
const std::string kTrickyName = "<&]]>\xDC";

// A name whose letter takes four bytes of UTF-8 (U+1F600).
const std::string kFourByteName = "\xF0\x9F\x98\x80";

std::string PercentDecoded(const std::string& link) {
  std::string bytes;
  for (size_t i = 0; i < link.size(); ++i) {
    if (link[i] == '%' && i + 2 < link.size()) {
      bytes += static_cast<char>(std::stoi(link.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      bytes += link[i];
    }
  }
  return bytes;
}

struct ReportedTree {
  ProgramResult result;
  std::map<std::string, std::string> files;
  std::string page;
};

// Writes into tree the end-to-end cases, the failure examples, the nets of
// the tricky name and of the four-byte letter and twenty small nets, and a
// directory in the place of one document; the runs also name a file that
// is not there.
void WriteTree(const std::string& tree) {
  for (const std::string& directory :
       {std::string(NEK2TRAVIX_CASES), std::string(NEK2TRAVIX_EXAMPLES) + "/failures"}) {
    for (const std::string& name : ListDirectory(directory))
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".nek") == 0)
        WriteFileBytes(tree + "/" + name, ReadFileBytes(directory + "/" + name));
  }
  WriteFileBytes(tree + "/" + kTrickyName + ".nek", NetWithPlaceNamed(kTrickyName));
  WriteFileBytes(tree + "/" + kFourByteName + ".nek", NetWithPlaceNamed(kFourByteName));
  // Enough rows that a browser's view holds only some of them.
  for (size_t i = 0; i < 20; ++i)
    WriteFileBytes(tree + "/" + NumberedNetName(i, 2), ManyPlacesNet(1));
  mkdir((tree + "/unwritable.nek.tvnek").c_str(), 0755);
}

// Converts in work the tree of WriteTree, which is made unless it is there;
// the tree's regular files afterwards, and the page at pages/run.html when
// one was asked for.
ReportedTree ConvertTree(const TemporaryDirectory& work, std::vector<std::string> options) {
  const std::string tree = work / "tree";
  if (mkdir(tree.c_str(), 0755) == 0) WriteTree(tree);
  mkdir((work / "pages").c_str(), 0755);
  options.insert(options.end(), {"tree/*.nek", "missing.nek"});
  ReportedTree run;
  run.result = RunConverterProgram(work.path(), options);
  for (const std::string& name : ListDirectory(tree)) {
    struct stat status;
    if (stat((tree + "/" + name).c_str(), &status) == 0 && S_ISREG(status.st_mode))
      run.files[name] = ReadFileBytes(tree + "/" + name);
  }
  if (FileExists(work / "pages/run.html")) run.page = ReadFileBytes(work / "pages/run.html");
  return run;
}

// text without the line ends and blanks around it.
std::string Trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(" \n");
  if (start == std::string::npos) return std::string();
  return text.substr(start, text.find_last_not_of(" \n") + 1 - start);
}

// The texts of the cells of each row of the table's body but the seconds,
// which differ from run to run.
std::vector<std::vector<std::string>> RowsWithoutSeconds(const std::vector<SvgElement>& page) {
  constexpr size_t kSecondsColumn = 11;
  std::vector<std::vector<std::string>> rows;
  bool inBody = false;
  for (const SvgElement& element : page) {
    inBody = inBody || element.tag == "tbody";
    if (!inBody) continue;
    if (element.tag == "tr") rows.emplace_back();
    if (element.tag == "td" && rows.back().size() != kSecondsColumn)
      rows.back().push_back(Trimmed(element.text));
    else if (element.tag == "td")
      rows.back().push_back("");
  }
  return rows;
}

TEST(ReportPage, EveryFileHasARowFailuresFirstAndEveryPictureLinkedIsThere) {
  TemporaryDirectory plainWork;
  const ReportedTree plain = ConvertTree(plainWork, {"--svg"});
  std::vector<std::vector<std::string>> firstRows;
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"-j", "4"}}) {
    SCOPED_TRACE(options.empty() ? "in one process" : "with -j 4");
    TemporaryDirectory work;
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--svg", "--report=pages/run.html"});
    const ReportedTree run = ConvertTree(work, arguments);

    EXPECT_EQ(run.result.exitStatus, plain.result.exitStatus);
    EXPECT_EQ(run.result.standardOutput, plain.result.standardOutput);
    EXPECT_EQ(run.result.standardError, plain.result.standardError);
    EXPECT_EQ(run.files, plain.files);
    ASSERT_EQ(XmlWellFormednessError(run.page), "");
    const std::vector<SvgElement> page = SvgElements(run.page);
    const std::vector<std::vector<std::string>> rows = RowsWithoutSeconds(page);

    const std::vector<std::string> consoleLines = Lines(run.result.standardOutput);
    size_t failedLines = 0;
    for (const std::string& line : consoleLines)
      if (line.find(" -> ") == std::string::npos) ++failedLines;
    // missing.nek has no console line.
    ASSERT_EQ(rows.size(), consoleLines.size() + 1);
    size_t failedRows = 0;
    while (failedRows < rows.size() && rows[failedRows].at(1) == "failed") ++failedRows;
    EXPECT_EQ(failedRows, failedLines + 1) << "failures come first";
    for (size_t i = failedRows; i < rows.size(); ++i) EXPECT_EQ(rows[i].at(1), "written");

    // Every link leads to a file there: each picture, input and document.
    size_t pictures = 0;
    size_t links = 0;
    for (const SvgElement& link : SvgElementsTagged(page, "a")) {
      const std::string href = link.attributes.at("href");
      if (href[0] == '#') continue;
      ++links;
      if (link.attributes.count("class") != 0 && link.attributes.at("class") == "picture")
        ++pictures;
      EXPECT_TRUE(FileExists(work / "pages/" + PercentDecoded(href))) << href;
    }
    EXPECT_EQ(pictures, rows.size() - failedRows);
    // A file not opened has no link, nor has a document not written.
    EXPECT_EQ(links, 3 * (rows.size() - failedRows) + failedRows - 1);

    std::map<std::string, std::string> reasons;
    for (const std::vector<std::string>& row : rows) reasons[row.at(0)] = row.at(3);
    EXPECT_EQ(reasons["missing.nek"], "No such file or directory");
    EXPECT_EQ(reasons["tree/unwritable.nek"], "tree/unwritable.nek.tvnek: Is a directory");
    EXPECT_EQ(reasons.count("tree/" + kFourByteName + ".nek"), 1u)
        << "a four-byte letter reads back as it was";

    const std::string trickyLetters = Latin1ToUtf8(kTrickyName);
    bool tricky = false;
    for (const std::vector<std::string>& row : rows)
      tricky = tricky || row.at(0) == "tree/" + trickyLetters + ".nek";
    EXPECT_TRUE(tricky) << "the file of the tricky name is listed by its letters";
    bool inPicture = false;
    for (const SvgElement& text :
         SvgElementsTagged(SvgElements(run.files.at(kTrickyName + ".nek.svg")), "text"))
      inPicture = inPicture || text.text == trickyLetters;
    EXPECT_TRUE(inPicture) << "the place of the tricky name is drawn by its letters";

    if (firstRows.empty()) firstRows = rows;
    EXPECT_EQ(rows, firstRows) << "workers give the page that one process gives";
  }
}

// A rerun with -u finds every document up to date: each row still links
// the picture drawn before, and its input and document.
TEST(ReportPage, UpToDateFileKeepsItsPictureLink) {
  TemporaryDirectory work;
  ConvertTree(work, {"--svg"});
  const ReportedTree rerun = ConvertTree(work, {"-u", "--svg", "--report=pages/run.html"});
  ASSERT_EQ(XmlWellFormednessError(rerun.page), "");
  const std::vector<SvgElement> page = SvgElements(rerun.page);
  size_t upToDate = 0;
  for (const std::vector<std::string>& row : RowsWithoutSeconds(page))
    if (row.at(1) == "up to date") ++upToDate;
  ASSERT_GT(upToDate, 20u);
  size_t pictures = 0;
  for (const SvgElement& link : SvgElementsTagged(page, "a")) {
    if (link.attributes.count("class") == 0 || link.attributes.at("class") != "picture") continue;
    ++pictures;
    EXPECT_TRUE(FileExists(work / "pages/" + PercentDecoded(link.attributes.at("href"))));
  }
  EXPECT_EQ(pictures, upToDate);
}

// Said on standard error before the first file's line, and the run goes
// on without the page.
TEST(ReportPage, PageWhosePlaceIsADirectoryIsSaidBeforeAnyFileIsConverted) {
  TemporaryDirectory work;
  mkdir((work / "pages").c_str(), 0755);
  WriteFileBytes(work / "a.nek", kNetHeader);
  const ProgramResult result =
      RunConverterAfterShell(work.path(), "exec 2>&1", {"--report=pages", "a.nek"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput,
            "nek2travix: pages: Is a directory\n'a.nek' -> 'a.nek.tvnek'\n");
  EXPECT_EQ(ListDirectory(work / "pages"), std::vector<std::string>{});
}

// The working directory holds a.nek and b.nek; nothing is converted.
TEST(ReportPage, PageInThePlaceOfAnotherFileOfTheRunIsAWrongCommandLine) {
  static const struct {
    const char* what;
    std::vector<std::string> arguments;
    const char* complaint;
  } kCases[] = {
      {"an input", {"--report=a.nek", "a.nek", "b.nek"},
       "The report 'a.nek' is the input 'a.nek' of the batch."},
      {"a document to come", {"--report=./b.nek.tvnek", "a.nek", "b.nek"},
       "The report './b.nek.tvnek' is the document 'b.nek.tvnek' of the batch."},
      {"a picture to come", {"--svg", "--report=b.nek.svg", "a.nek", "b.nek"},
       "The report 'b.nek.svg' is the picture 'b.nek.svg' of the batch."},
      {"the log", {"--log=run.out", "--report=./run.out", "a.nek", "b.nek"},
       "The report './run.out' is the log 'run.out' of the run."},
      {"the list", {"--files-from=a.nek", "--report=a.nek"},
       "The report 'a.nek' is the list 'a.nek' of the run."},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    for (const char* name : {"a.nek", "b.nek"}) WriteFileBytes(work / name, kNetHeader);
    const ProgramResult result = RunConverterProgram(work.path(), row.arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, WrongCommandLineText(row.complaint));
    EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"a.nek", "b.nek"}));
  }
}

TEST(ReportPage, PageThatCannotBeWrittenFailsTheRunAfterEveryFile) {
  TemporaryDirectory work;
  WriteFileBytes(work / "a.nek", kNetHeader);
  const ProgramResult result =
      RunConverterProgram(work.path(), {"--report=nowhere/run.html", "a.nek"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, "'a.nek' -> 'a.nek.tvnek'\n");
  EXPECT_EQ(result.standardError, "nek2travix: nowhere/run.html: No such file or directory\n");
  EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"a.nek", "a.nek.tvnek"}));
}

// Killed by SIGTERM while a large net is being written, once its small
// nets are done: in one process as with workers, the page lists every
// file whose line was printed and says what ended the run.
TEST(ReportPage, RunEndedByASignalHasAPageOfTheFilesThatHadEnded) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j", "4"}}) {
    SCOPED_TRACE(options.empty() ? "in one process" : "with -j 4");
    TemporaryDirectory work;
    std::vector<std::string> arguments = options;
    arguments.push_back("--report=run.html");
    for (const std::string& name : WriteSmallThenLargeNets(work)) arguments.push_back(name);
    ProgramResult result;
    ASSERT_TRUE(TerminateWhileLargeNetWritten(work, arguments, result));

    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    EXPECT_FALSE(HoldsTemporaryFile(work.path()));
    const std::string page = ReadFileBytes(work / "run.html");
    ASSERT_EQ(XmlWellFormednessError(page), "");
    const std::vector<SvgElement> elements = SvgElements(page);
    EXPECT_EQ(RowsWithoutSeconds(elements).size(), Lines(result.standardOutput).size());
    bool said = false;
    for (const SvgElement& paragraph : SvgElementsTagged(elements, "p"))
      said = said || paragraph.text.find("ended by signal 15") != std::string::npos;
    EXPECT_TRUE(said);
  }
}

// What a browser makes of the page, chromium-headless-shell given path and
// its options, with time for the pictures to load.
std::string BrowserDom(const std::string& path, const std::string& options = "") {
  const std::string command =
      "chromium-headless-shell --no-sandbox --disable-gpu --window-size=1280,800 "
      "--run-all-compositor-stages-before-draw " + options +
      " --virtual-time-budget=10000 --dump-dom 'file://" + path + "' 2>/dev/null";
  std::string dom;
  FILE* browser = popen(command.c_str(), "r");
  if (browser == nullptr) return dom;
  char buffer[4096];
  for (size_t count; (count = fread(buffer, 1, sizeof buffer, browser)) > 0;)
    dom.append(buffer, count);
  EXPECT_EQ(pclose(browser), 0) << command;
  return dom;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// In a real browser the table has a row for every file once the page's
// script has run, the pictures near the view are loaded and those far
// below it not yet, and the table sorts and filters; scrolled to, the
// picture of the tricky name, whose file name and text hold a Latin-1
// letter, has loaded. A page beside it holds the report in a frame, acts
// on it and writes what it finds into its own text.
TEST(ReportPage, BrowserShowsEveryRowAndLoadsThePictures) {
  TemporaryDirectory work;
  const ReportedTree run = ConvertTree(work, {"--svg", "--report=pages/run.html"});
  const size_t rows = RowsWithoutSeconds(SvgElements(run.page)).size();
  ASSERT_GT(rows, 10u);

  const std::string dom = BrowserDom(work / "pages/run.html");
  const size_t body = dom.find("<tbody>");
  ASSERT_NE(body, std::string::npos) << dom;
  EXPECT_EQ(CountOf(dom.substr(body), "<tr"), rows);
  EXPECT_NE(dom.find(std::to_string(rows) + " of " + std::to_string(rows) + " files shown"),
            std::string::npos)
      << "the page's script has run";
  EXPECT_EQ(CountOf(dom, "picture not found"), 1u) << "said in the script alone";
  const size_t pictures = CountOf(dom, "<a href=");
  const size_t loaded = CountOf(dom, "<img loading=\"lazy\"");
  EXPECT_GT(loaded, 0u) << "the pictures in view are loaded";
  EXPECT_LT(loaded, pictures) << "those far below the view are not, yet";

  WriteFileBytes(work / "pages/probe.html", R"(<!DOCTYPE html>
<html><body style="margin: 0"><iframe id="report" src="run.html" width="1280" height="800"
 style="border: 0"></iframe>
<pre id="width">no picture</pre><pre id="sorted"></pre><pre id="filtered"></pre>
<pre id="fits"></pre><pre id="cased"></pre><pre id="reason"></pre>
<script>
function say(what, text) { document.getElementById(what).textContent = what + ' ' + text; }
// Whether the places column reads in the order given, an empty cell lowest.
function placesInOrder(page, direction) {
  var last = direction * -Infinity;
  var rows = page.querySelectorAll('tbody tr');
  for (var i = 0; i < rows.length; ++i) {
    var text = rows[i].cells[4].textContent;
    var value = text === '' ? -Infinity : parseFloat(text);
    if (direction * (value - last) < 0) return false;
    last = value;
  }
  return true;
}
// What the files shown hold in all, as the page says it.
function totals(page) {
  var spans = page.querySelectorAll('#totals span');
  var text = [];
  for (var i = 0; i < spans.length; ++i) text.push(spans[i].textContent);
  return text.join(' ');
}
document.getElementById('report').onload = function () {
  var page = this.contentDocument;
  say('fits', page.documentElement.scrollWidth <= 1280);
  var places = page.querySelectorAll('th')[4];
  places.click();
  var up = placesInOrder(page, 1);
  places.click();
  say('sorted', up + ' ' + placesInOrder(page, -1));
  var filter = page.getElementById('filter');
  filter.value = '<&]]>';
  filter.dispatchEvent(new Event('input'));
  var byText = page.getElementById('shown').textContent;
  filter.value = '<&]]>\u00FC';
  filter.dispatchEvent(new Event('input'));
  say('cased', page.getElementById('shown').textContent + ' holding ' + totals(page));
  filter.value = '';
  filter.dispatchEvent(new Event('input'));
  var reason = page.querySelector('#reasons a');
  reason.click();
  var because = 0;
  var rows = page.querySelectorAll('tbody tr');
  for (var i = 0; i < rows.length; ++i)
    if (rows[i].getAttribute('data-reason') === reason.getAttribute('data-reason')) ++because;
  say('reason', page.getElementById('shown').textContent + ', ' + because + ' of them, ' +
      totals(page));
  var choice = page.getElementById('reason');
  choice.value = '';
  choice.dispatchEvent(new Event('change'));
  var status = page.getElementById('status');
  status.value = 'failed';
  status.dispatchEvent(new Event('change'));
  say('filtered', byText + ', ' + page.getElementById('shown').textContent);
  var rows = page.querySelectorAll('tbody tr');
  for (var i = 0; i < rows.length; ++i) {
    var row = rows[i];
    if (row.cells[0].textContent.indexOf('\u00DC') === -1) continue;
    row.scrollIntoView();
    var tries = 0;
    var wait = function () {
      var image = row.querySelector('img');
      if (image !== null && image.complete) {
        say('width', image.naturalWidth);
      } else if (++tries < 200) {
        setTimeout(wait, 50);
      }
    };
    wait();
  }
};
</script></body></html>
)");
  const std::string probed = BrowserDom(work / "pages/probe.html", "--allow-file-access-from-files");
  auto said = [&probed](const std::string& what) {
    const std::string lead = "<pre id=\"" + what + "\">";
    const size_t start = probed.find(lead);
    if (start == std::string::npos) return std::string();
    const size_t text = start + lead.size();
    return probed.substr(text, probed.find("</pre>", text) - text);
  };
  EXPECT_EQ(said("fits"), "fits true") << "no wider than a window of 1,280 px";
  EXPECT_EQ(said("sorted"), "sorted true true") << "by places, up and then down";
  EXPECT_EQ(said("cased"), "cased 1 of " + std::to_string(rows) + " files shown holding 1 1 0 0 0")
      << "the filter takes the name in another case; the totals are its net's";
  size_t failedRows = 0;
  for (const std::vector<std::string>& row : RowsWithoutSeconds(SvgElements(run.page)))
    if (row.at(1) == "failed") ++failedRows;
  // The first reason of the panel, its rows and what they hold in all.
  const std::vector<SvgElement> elements = SvgElements(run.page);
  std::string firstReason;
  for (const SvgElement& link : SvgElementsTagged(elements, "a"))
    if (firstReason.empty() && link.attributes.count("data-reason") != 0)
      firstReason = link.attributes.at("data-reason");
  ASSERT_NE(firstReason, "");
  const std::vector<std::vector<std::string>> cells = RowsWithoutSeconds(elements);
  std::vector<SvgElement> bodyRows = SvgElementsTagged(elements, "tr");
  bodyRows.erase(bodyRows.begin());
  ASSERT_EQ(bodyRows.size(), cells.size());
  size_t because = 0;
  long held[5] = {};
  for (size_t i = 0; i < cells.size(); ++i) {
    const auto reason = bodyRows[i].attributes.find("data-reason");
    if (reason == bodyRows[i].attributes.end() || reason->second != firstReason) continue;
    ++because;
    for (size_t count = 0; count < 5; ++count) held[count] += std::atol(cells[i][4 + count].c_str());
  }
  std::string heldText;
  for (size_t count = 0; count < 5; ++count)
    heldText += (count == 0 ? "" : " ") + std::to_string(held[count]);
  EXPECT_EQ(said("reason"), "reason " + std::to_string(because) + " of " + std::to_string(rows) +
                                " files shown, " + std::to_string(because) + " of them, " +
                                heldText)
      << "the panel's link shows the rows of its reason alone, and what they hold";
  EXPECT_EQ(said("filtered"), "filtered 1 of " + std::to_string(rows) + " files shown, " +
                                  std::to_string(failedRows) + " of " + std::to_string(rows) +
                                  " files shown");
  const std::string width = said("width");
  ASSERT_EQ(width.compare(0, 6, "width "), 0) << width;
  EXPECT_GT(std::atoi(width.c_str() + 6), 0);
}

}  // namespace
