// The options that say where and whether documents are written, as a user
// runs them: -o puts each document under a directory at its input's path
// and never writes outside it, -u passes over documents that are up to
// date, --check converts without writing and says what a real run would
// say. With --svg the pictures follow their documents under -o, count for
// -u and are not written by --check. Every row runs once in one process
// and once with -j 4, which must print and write the same.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/program_runner.h"

namespace {

// The contents of bad.nek. Its first line is no NEK V4.3 header, so the file is reported on its
// own line and makes the exit status 1, while the other inputs of the same run are still
// converted.
const std::string kBadHeader = "not a net\n";

// The line on standard output for a converted input. The name is the bare file name even when the
// input lies deeper or the document goes under -o: "sub/b.nek" is expected as "'b.nek' ->
// 'b.nek.tvnek'". The note goes between the closing quote and the line end, so it has to bring its
// own leading blank, as " (up to date)" does.
std::string Converted(const std::string& name, const std::string& note = "") {
  return "'" + name + "' -> '" + name + ".tvnek'" + note + "\n";
}

// The line on standard output for an input whose document could not be written. It holds no
// reason; the tests expect that on standard error.
std::string Unwritten(const std::string& name) {
  return "'" + name + "' Unable to write '" + name + ".tvnek'!\n";
}

// The text is taken by value and changed in place. The string to look for must not be empty,
// because an empty one is found at each position and the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that itself holds the searched
  // string is not replaced again. With "%" becoming "/t", "a%b%" has its first match at 1 and
  // turns into "a/tb%"; the search resumes at 3 and finds the next at 4.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The options of a row, and the same with -j 4.
std::vector<std::vector<std::string>> WithAndWithoutJobs(const std::vector<std::string>& options) {
  // The job count goes in front, so a caller can append further options and the inputs to either
  // form alike. Without options the two forms are an empty list and "-j 4".
  std::vector<std::string> jobs = {"-j", "4"};
  jobs.insert(jobs.end(), options.begin(), options.end());
  return {options, jobs};
}

// The arguments on one line for a failure message, each followed by a blank, so that a caller can
// append another word directly.
std::string Trace(const std::vector<std::string>& arguments) {
  std::string trace;
  for (const std::string& argument : arguments) trace += argument + " ";
  return trace;
}

// Every entry below root: its kind, its bytes or a link's target, and its
// modification time, which a file made and removed in a directory changes.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  // Keyed by the name relative to root, so two snapshots compare with == and a single document can
  // be looked up, as in after.at("w/a.nek.tvnek").
  std::map<std::string, std::string> entries;
  for (const std::string& name : ListTree(root)) {
    const std::string path = root + "/" + name;
    struct stat status;
    // lstat describes a link itself and not what it points to, so a link swapped for a file with
    // the same contents shows up as a change. An entry that can't be examined is left out of the
    // map.
    if (lstat(path.c_str(), &status) != 0) continue;
    // The nanoseconds matter: a document written again with the same bytes, even within the same
    // second, can then be told from one left alone.
    std::string entry = std::to_string(status.st_mtim.tv_sec) + "." +
                        std::to_string(status.st_mtim.tv_nsec) + " ";
    if (S_ISREG(status.st_mode)) entry += ReadFileBytes(path);
    if (S_ISLNK(status.st_mode)) {
      char target[4096];
      // readlink puts no terminating zero behind the target, so the string is built from the
      // returned size. A failure returns -1, which becomes an empty target.
      const ssize_t size = readlink(path.c_str(), target, sizeof target);
      entry += "-> " + std::string(target, size > 0 ? size : 0);
    }
    entries[name] = entry;
  }
  return entries;
}

// The names with every directory above each, sorted as ListTree gives them.
std::vector<std::string> WithDirectories(const std::vector<std::string>& names) {
  // Tests list mostly files, while ListTree also gives the directories, with a "/" at the end.
  // "w/out/a.nek.tvnek" therefore adds "w/" and "w/out/" before itself.
  std::vector<std::string> all;
  for (const std::string& name : names) {
    // A slash that ends the name stops the loop, because the name is then a directory and is added
    // whole below. "elsewhere/" thus enters the list once, as itself.
    for (size_t slash = name.find('/'); slash != std::string::npos && slash + 1 < name.size();
         slash = name.find('/', slash + 1))
      all.push_back(name.substr(0, slash + 1));
    all.push_back(name);
  }
  std::sort(all.begin(), all.end());
  // unique drops equal neighbours only, so it depends on the sort before it. Shared parents such
  // as "w/" come in once for each name below them.
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

// The work directory of a run: the working directory w/ with a.nek,
// bad.nek and sub/b.nek, and x.nek beside w/.
void MakeWork(const TemporaryDirectory& work) {
  // A failed assertion in here leaves this function but not the test that called it. The "-p"
  // makes w and w/sub in one step.
  ASSERT_EQ(std::system(("mkdir -p '" + work / "w/sub" + "'").c_str()), 0);
  WriteFileBytes(work / "w/a.nek", kNetHeader);
  WriteFileBytes(work / "w/bad.nek", kBadHeader);
  WriteFileBytes(work / "w/sub/b.nek", kNetHeader);
  WriteFileBytes(work / "x.nek", kNetHeader);
}

// The files that MakeWork creates, without their directories, which WithDirectories supplies. The
// two must be changed together, since the expected trees start from this list.
const std::vector<std::string> kWork = {"w/a.nek", "w/bad.nek", "w/sub/b.nek", "x.nek"};

// text with "%" standing for the work directory's path, "^" for the same
// without its leading "/".
std::string Filled(const TemporaryDirectory& work, const std::string& text) {
  // For a work directory /tmp/t, "%/w" becomes "/tmp/t/w" and "w/^/x.nek" becomes "w/tmp/t/x.nek".
  // The second replacement also reads what the first put in, so the path itself must not hold a
  // "^".
  return Replaced(Replaced(text, "%", work.path()), "^", work.path().substr(1));
}

// One run and its full outcome. The setup, arguments, error lines and added names may hold "%" and
// "^", which the test fills in; standardOutput is compared as it stands, which works because its
// lines give bare file names.
struct PlaceCase {
  const char* what;
  // Shell commands run in the work directory first.
  std::string setup;
  // Relative names here are seen from w/, where the program runs, whereas the setup runs one level
  // higher, in the work directory itself.
  std::vector<std::string> arguments;
  int exitStatus;
  std::string standardOutput;
  // The whole of standard error, line by line and in order, so an additional message fails the row
  // as much as a missing one.
  std::vector<std::string> errorLines;
  // What the work directory holds afterwards besides the tree.
  std::vector<std::string> added;
};

TEST(OutputDirectory, EveryDocumentGoesUnderItAtItsInputsPath) {
  const std::string earlier = "earlier document\n";
  const PlaceCase kCases[] = {
      {"relative inputs", "", {"-o", "out", "a.nek", "sub/b.nek"}, 0,
       Converted("a.nek") + Converted("b.nek"), {},
       {"w/out/a.nek.tvnek", "w/out/sub/b.nek.tvnek"}},
      {"a name with '.' and '..'", "", {"-o", "out/", "./sub/../a.nek"}, 0, Converted("a.nek"),
       {}, {"w/out/a.nek.tvnek"}},
      {"an absolute name below the working directory", "", {"-o", "out", "%/w/sub/b.nek"}, 0,
       Converted("b.nek"), {}, {"w/out/sub/b.nek.tvnek"}},
      {"a name outside the working directory", "", {"-o", "out", "../x.nek"}, 0,
       Converted("x.nek"), {}, {"w/out/^/x.nek.tvnek"}},
      {"an absolute output directory made with its parents", "",
       {"-o", "%/o/deep", "sub/b.nek"}, 0, Converted("b.nek"), {}, {"o/deep/sub/b.nek.tvnek"}},
      {"an output directory that is a link", "mkdir real && ln -s ../real w/out",
       {"-o", "out", "sub/b.nek"}, 0, Converted("b.nek"), {},
       {"real/sub/b.nek.tvnek", "w/out"}},
      {"a link inside the output directory", "mkdir -p w/out elsewhere && ln -s ../../elsewhere w/out/sub",
       {"-o", "out", "sub/b.nek", "a.nek"}, 1, Unwritten("b.nek") + Converted("a.nek"),
       {"nek2travix: out/sub/b.nek.tvnek: out/sub is a symbolic link"},
       {"elsewhere/", "w/out/a.nek.tvnek", "w/out/sub"}},
      {"a file on the way", "mkdir w/out && touch w/out/sub", {"-o", "out", "sub/b.nek"}, 1,
       Unwritten("b.nek"), {"nek2travix: out/sub/b.nek.tvnek: Not a directory"},
       {"w/out/sub"}},
      {"two inputs of one document path", "mkdir -p w/^ && cp x.nek w/^/x.nek",
       {"-o", "out", "../x.nek", "^/x.nek", "a.nek"}, 1,
       Converted("x.nek") + Unwritten("x.nek") + Converted("a.nek"),
       {"nek2travix: out/^/x.nek.tvnek: would replace the document of ../x.nek"},
       {"w/^/x.nek", "w/out/^/x.nek.tvnek", "w/out/a.nek.tvnek"}},
      {"one file named twice", "", {"-o", "out", "a.nek", "./a.nek"}, 0,
       Converted("a.nek") + Converted("a.nek"), {}, {"w/out/a.nek.tvnek"}},
      {"one file named twice, with -u", "touch -d @1000 w/a.nek",
       {"-u", "-o", "out", "a.nek", "./a.nek"}, 0,
       Converted("a.nek") + Converted("a.nek", " (up to date)"), {}, {"w/out/a.nek.tvnek"}},
      {"a failed file makes no directory", "", {"-o", "out/deep", "bad.nek"}, 1,
       "'bad.nek' No V4.3 nek file!\n",
       {"nek2travix: bad.nek:1: first line is not a NEK V4.3 header"}, {}},
      {"an earlier document under it is kept", "mkdir w/out && echo earlier >w/out/bad.nek.tvnek",
       {"-o", "out", "bad.nek"}, 1, "'bad.nek' No V4.3 nek file!\n",
       {"nek2travix: bad.nek:1: first line is not a NEK V4.3 header; the earlier "
        "out/bad.nek.tvnek is kept and was not made from this input"},
       {"w/out/bad.nek.tvnek"}},
      {"a document that would replace an input", "cp w/a.nek w/a.nek.tvnek",
       {"-o", ".", "a.nek", "a.nek.tvnek"}, 1, Unwritten("a.nek") + Converted("a.nek.tvnek"),
       {"nek2travix: ./a.nek.tvnek: would replace an input file"},
       {"w/a.nek.tvnek", "w/a.nek.tvnek.tvnek"}},
      {"pictures under it beside their documents", "",
       {"--svg", "-o", "out", "a.nek", "sub/b.nek"}, 0, Converted("a.nek") + Converted("b.nek"),
       {}, {"w/out/a.nek.svg", "w/out/a.nek.tvnek", "w/out/sub/b.nek.svg", "w/out/sub/b.nek.tvnek"}},
      {"a picture that would replace an input", "cp w/a.nek w/a.nek.svg",
       {"--svg", "-o", ".", "a.nek", "a.nek.svg"}, 1,
       Unwritten("a.nek") + Converted("a.nek.svg"),
       {"nek2travix: ./a.nek.svg: would replace an input file"},
       {"w/a.nek.svg", "w/a.nek.svg.svg", "w/a.nek.svg.tvnek"}},
  };
  for (const PlaceCase& row : kCases) {
    for (const std::vector<std::string>& options : WithAndWithoutJobs({})) {
      SCOPED_TRACE(std::string(row.what) + " " + Trace(options));
      TemporaryDirectory work;
      const auto fill = [&work](const std::string& text) { return Filled(work, text); };
      MakeWork(work);
      if (!row.setup.empty()) {
        ASSERT_EQ(std::system(("cd '" + work.path() + "' && " + fill(row.setup)).c_str()), 0);
      }
      std::vector<std::string> arguments = options;
      for (const std::string& argument : row.arguments) arguments.push_back(fill(argument));

      const ProgramResult result = RunConverterProgram(work / "w", arguments);
      EXPECT_EQ(result.exitStatus, row.exitStatus);
      EXPECT_EQ(result.standardOutput, row.standardOutput);
      std::vector<std::string> errors;
      for (const std::string& line : row.errorLines) errors.push_back(fill(line));
      EXPECT_EQ(Lines(result.standardError), errors);
      std::vector<std::string> expected = kWork;
      for (const std::string& name : row.added) expected.push_back(fill(name));
      EXPECT_EQ(ListTree(work.path()), WithDirectories(expected));
      EXPECT_FALSE(HoldsTemporaryFile(work / "w/out"));
    }
  }
}

// A tree that no one may write, converted by a plain user: without -o
// every document fails, with it every one is written under the directory
// and the tree stays as it was.
TEST(OutputDirectory, InputTreeIsOnlyRead) {
  static const struct {
    std::vector<std::string> options;
    int exitStatus;
    std::string standardOutput;
  } kCases[] = {
      {{}, 1, Unwritten("b.nek") + Unwritten("a.nek")},
      {{"-o", "out"}, 0, Converted("b.nek") + Converted("a.nek")},
      {{"--output-dir=%/out"}, 0, Converted("b.nek") + Converted("a.nek")},
  };
  for (const auto& row : kCases) {
    for (const std::vector<std::string>& options : WithAndWithoutJobs(row.options)) {
      TemporaryDirectory work;
      SCOPED_TRACE(Trace(options));
      // The tree loses its write permission after its files are made. The work directory and out
      // are opened to everyone, because the converter runs here as another user who has to write
      // below them.
      ASSERT_EQ(std::system(("cd '" + work.path() +
                             "' && mkdir -p tree/sub out && echo '# NEK V4.3 petri net' >tree/a.nek"
                             " && cp tree/a.nek tree/sub/b.nek && chmod -R a-w tree"
                             " && chmod a+rwx . out")
                                .c_str()),
                0);
      // The snapshot includes the directories' modification times, so even a file that was created
      // and removed again inside the tree would show.
      const std::map<std::string, std::string> before = Snapshot(work / "tree");
      std::vector<std::string> arguments;
      for (const std::string& option : options) arguments.push_back(Filled(work, option));
      // The pattern also reaches into tree/sub, and the expected lines name the subdirectory's
      // b.nek before a.nek.
      arguments.push_back("tree/*.nek");
      // Permission bits don't hold back root, so the run needs a plain user for the read-only tree
      // to refuse anything, even when the tests themselves run as root.
      const ProgramResult result = RunConverterUnprivileged(work.path(), arguments);
      EXPECT_EQ(result.exitStatus, row.exitStatus);
      EXPECT_EQ(result.standardOutput, row.standardOutput);
      EXPECT_EQ(Snapshot(work / "tree"), before);
      // Without -o each document fails and out has to stay empty; with it the documents lie under
      // their inputs' paths, tree/ included.
      EXPECT_EQ(ListTree(work / "out"),
                row.exitStatus == 0
                    ? WithDirectories({"tree/a.nek.tvnek", "tree/sub/b.nek.tvnek"})
                    : std::vector<std::string>{});
    }
  }
}

// The work directory of an output tree that cannot be written: a.nek,
// b.nek, bad.nek, and c.nek whose document in out/ is up to date; out/
// holds nothing else, and everyone may write the work directory.
void MakeUnwritableTreeWork(const TemporaryDirectory& work) {
  ASSERT_EQ(chmod(work.path().c_str(), 0777), 0);
  ASSERT_EQ(mkdir((work / "out").c_str(), 0755), 0);
  for (const char* name : {"a.nek", "b.nek", "c.nek"}) WriteFileBytes(work / name, kNetHeader);
  WriteFileBytes(work / "bad.nek", kBadHeader);
  WriteFileBytes(work / "out/c.nek.tvnek", "earlier\n");
  ASSERT_EQ(std::system(("cd '" + work.path() +
                         "' && touch -d @1000 c.nek && touch -d @2000 out/c.nek.tvnek")
                            .c_str()),
            0);
}

struct UnwritableTreeCase {
  std::vector<std::string> arguments;
  int exitStatus;
  std::string standardOutput;
  std::string standardError;
};

// Rows for an output directory out that refuses documents for reason.
std::vector<UnwritableTreeCase> UnwritableTreeCases(const std::string& reason) {
  const std::string said = "nek2travix: out: " + reason + "\n";
  const std::string threeFiles =
      Unwritten("a.nek") + Converted("c.nek", " (up to date)") + Unwritten("b.nek");
  return {
      {{"-u", "-o", "out", "a.nek", "c.nek", "b.nek"}, 1, threeFiles, said},
      {{"--check", "-u", "-o", "out", "a.nek", "c.nek", "b.nek"}, 1, threeFiles, said},
      // A file that would fail its conversion is not even read; one not
      // found, and the null device, whose document goes to standard
      // output, fail as ever.
      {{"-q", "-o", "out/new/deeper", "missing.nek", "a.nek", "bad.nek", "/dev/null"},
       1,
       Unwritten("a.nek") + Unwritten("bad.nek"),
       said +
           "Error: can't open file 'missing.nek' (error 2: No such file or directory)\n"
           "missing.nek not found\n"
           "nek2travix: /dev/null:1: first line is not a NEK V4.3 header\n"
           "'null' No V4.3 nek file!\n"},
      {{"-u", "-o", "out", "c.nek"}, 0, Converted("c.nek", " (up to date)"), ""},
  };
}

// Runs each row, in one process and with jobs, through run, which runs the
// converter in the work directory; out is the same afterwards and the log
// has the lines of the files refused.
void ExpectUnwritableTreeSaidOnce(
    const std::vector<UnwritableTreeCase>& cases,
    const std::function<ProgramResult(const TemporaryDirectory&, const std::vector<std::string>&)>&
        run) {
  for (const UnwritableTreeCase& row : cases) {
    for (std::vector<std::string> arguments : WithAndWithoutJobs(row.arguments)) {
      SCOPED_TRACE(Trace(arguments));
      TemporaryDirectory work;
      MakeUnwritableTreeWork(work);
      const std::map<std::string, std::string> before = Snapshot(work / "out");
      arguments.insert(arguments.begin(), "--log=run.jsonl");
      const ProgramResult result = run(work, arguments);
      EXPECT_EQ(result.exitStatus, row.exitStatus);
      EXPECT_EQ(result.standardOutput, row.standardOutput);
      EXPECT_EQ(result.standardError, row.standardError);
      EXPECT_EQ(Snapshot(work / "out"), before);
      const std::vector<std::string> lines = Lines(ReadFileBytes(work / "run.jsonl"));
      ASSERT_FALSE(lines.empty());
      size_t refused = 0;
      for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const nlohmann::json line = nlohmann::json::parse(lines[i]);
        if (line.at("message").get<std::string>().find("Unable to write") == std::string::npos)
          continue;
        ++refused;
        EXPECT_EQ(line.at("status"), "failed");
        EXPECT_EQ(line.at("places"), nullptr);
        EXPECT_EQ(line.at("output").get<std::string>().compare(0, 4, "out/"), 0);
      }
      EXPECT_EQ(refused, Lines(Replaced(result.standardOutput, "Unable", "\n")).size() -
                             Lines(result.standardOutput).size());
    }
  }
}

// An output directory that a plain user may not write into, or the
// deepest directory there is on the way to it, is said once before any
// file is converted; each file whose document would go there fails at
// once, unread, and --check says the same. A batch all up to date has
// nothing to write there.
TEST(OutputDirectory, OutputTreeThatMayNotBeWrittenIsSaidOnce) {
  ExpectUnwritableTreeSaidOnce(
      UnwritableTreeCases("Permission denied"),
      [](const TemporaryDirectory& work, const std::vector<std::string>& arguments) {
        EXPECT_EQ(chmod((work / "out").c_str(), 0555), 0);
        return RunConverterUnprivileged(work.path(), arguments);
      });
}

// The same for an output directory on a read-only file system, which even
// root may not write: out bound read-only onto itself in a mount
// namespace of the run's own.
TEST(OutputDirectory, OutputTreeOnAReadOnlyFileSystemIsSaidOnce) {
  if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "needs root and a mount namespace of its own (unshare -m)";
  const std::string setup =
      "exec unshare -m sh -c 'mount --bind out out && mount -o remount,bind,ro out out"
      " && exec \"$0\" \"$@\"' \"$0\" \"$@\"";
  ExpectUnwritableTreeSaidOnce(
      UnwritableTreeCases("Read-only file system"),
      [&setup](const TemporaryDirectory& work, const std::vector<std::string>& arguments) {
        return RunConverterAfterShell(work.path(), setup, arguments);
      });
}

// A pattern's walk passes over the output directory below it, however the
// directory is named: a second run finds the inputs of the first, not its
// documents.
TEST(OutputDirectory, PatternPassesOverTheOutputDirectoryBelowIt) {
  // Four spellings of the same directory w/out: plain, with dots and a trailing slash, absolute,
  // and by way of sub, which MakeWork has created.
  for (const char* directory : {"out", "./out/", "%/w/out", "sub/../out"}) {
    for (const std::vector<std::string>& options : WithAndWithoutJobs({})) {
      TemporaryDirectory work;
      SCOPED_TRACE(Trace(options) + directory);
      MakeWork(work);
      std::vector<std::string> arguments = options;
      arguments.insert(arguments.end(), {"-o", Filled(work, directory), "*"});
      // The subdirectory's file comes first. The failing bad.nek is among the matches, which is
      // why both runs are expected to exit with 1.
      const std::string lines = Converted("b.nek") + Converted("a.nek") +
                                "'bad.nek' No V4.3 nek file!\n";
      // Only the second run finds documents in the output directory. If the walk went in there,
      // "*" would match them too, and the output would gain lines and the directory files such as
      // a document of a.nek.tvnek.
      for (int run = 0; run < 2; ++run) {
        const ProgramResult result = RunConverterProgram(work / "w", arguments);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, lines) << "run " << run;
      }
      EXPECT_EQ(ListTree(work / "w/out"), WithDirectories({"a.nek.tvnek", "sub/b.nek.tvnek"}));
    }
  }
}

// Sets the access time and the modification time alike, to a whole second, so that the order of
// input and document doesn't depend on how fast the test runs.
void SetModified(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// After a first run, each input is dated 1000 s and its document 2000 s;
// then setup changes the tree, and the second run with -u converts only
// what is not up to date, which its log and its page count; the log tells
// unplaced drawings only of the pictures drawn in this run.
TEST(Update, OnlyFilesWhoseDocumentIsNotUpToDateAreConverted) {
  static const struct {
    const char* what;
    std::vector<std::string> options;
    const char* setup;
    int exitStatus;
    std::string standardOutput;
    // The inputs whose documents this run writes.
    std::vector<std::string> rewritten;
    // How many files were written, failed, up to date and checked, as the
    // log and the page count them.
    std::array<int, 4> tally;
  } kCases[] = {
      {"all up to date", {}, "", 1,
       Converted("a.nek", " (up to date)") + "'bad.nek' No V4.3 nek file!\n" +
           Converted("b.nek", " (up to date)"),
       {}, {0, 1, 2, 0}},
      {"one input touched", {}, "touch w/sub/b.nek", 1,
       Converted("a.nek", " (up to date)") + "'bad.nek' No V4.3 nek file!\n" +
           Converted("b.nek"),
       {"sub/b.nek"}, {1, 1, 1, 0}},
      {"an input as old as its document to the nanosecond", {},
       "touch -d @2000.000000001 w/sub/b.nek w/sub/b.nek.tvnek", 1,
       Converted("a.nek", " (up to date)") + "'bad.nek' No V4.3 nek file!\n" +
           Converted("b.nek"),
       {"sub/b.nek"}, {1, 1, 1, 0}},
      {"a document a nanosecond younger than its input", {},
       "touch -d @2000.000000001 w/sub/b.nek.tvnek && touch -d @2000 w/sub/b.nek", 1,
       Converted("a.nek", " (up to date)") + "'bad.nek' No V4.3 nek file!\n" +
           Converted("b.nek", " (up to date)"),
       {}, {0, 1, 2, 0}},
      {"quiet", {"-q"}, "touch w/sub/b.nek", 1, "'bad.nek' No V4.3 nek file!\n",
       {"sub/b.nek"}, {1, 1, 1, 0}},
      {"a document removed", {}, "rm w/a.nek.tvnek", 1,
       Converted("a.nek") + "'bad.nek' No V4.3 nek file!\n" +
           Converted("b.nek", " (up to date)"),
       {"a.nek"}, {1, 1, 1, 0}},
      {"the failed file mended", {}, "cp w/a.nek w/bad.nek", 0,
       Converted("a.nek", " (up to date)") + Converted("bad.nek") +
           Converted("b.nek", " (up to date)"),
       {}, {1, 0, 2, 0}},
      {"under the output directory, one touched", {"-o", "out"}, "touch w/sub/b.nek", 1,
       Converted("a.nek", " (up to date)") + "'bad.nek' No V4.3 nek file!\n" +
           Converted("b.nek"),
       {"sub/b.nek"}, {1, 1, 1, 0}},
      {"checked", {"--check"}, "touch w/sub/b.nek", 1,
       Converted("a.nek", " (up to date)") + "'bad.nek' No V4.3 nek file!\n" +
           Converted("b.nek", " (checked)"),
       {}, {0, 1, 1, 1}},
      {"checked, two up to date", {"--check"},
       "cp -p w/a.nek w/bad.nek && cp -p w/a.nek.tvnek w/bad.nek.tvnek && touch w/sub/b.nek", 0,
       Converted("a.nek", " (up to date)") + Converted("bad.nek", " (up to date)") +
           Converted("b.nek", " (checked)"),
       {}, {0, 0, 2, 1}},
      {"pictures up to date", {"--svg"}, "", 1,
       Converted("a.nek", " (up to date)") + "'bad.nek' No V4.3 nek file!\n" +
           Converted("b.nek", " (up to date)"),
       {}, {0, 1, 2, 0}},
      {"a picture removed", {"--svg"}, "rm w/a.nek.svg", 1,
       Converted("a.nek") + "'bad.nek' No V4.3 nek file!\n" +
           Converted("b.nek", " (up to date)"),
       {"a.nek"}, {1, 1, 1, 0}},
      {"a picture older than its input", {"--svg"}, "touch -d @500 w/sub/b.nek.svg", 1,
       Converted("a.nek", " (up to date)") + "'bad.nek' No V4.3 nek file!\n" +
           Converted("b.nek"),
       {"sub/b.nek"}, {1, 1, 1, 0}},
      {"a picture as old as its input", {"--svg"}, "touch -d @1000 w/sub/b.nek.svg", 1,
       Converted("a.nek", " (up to date)") + "'bad.nek' No V4.3 nek file!\n" +
           Converted("b.nek"),
       {"sub/b.nek"}, {1, 1, 1, 0}},
      {"pictures under the output directory, one removed", {"--svg", "-o", "out"},
       "rm w/out/sub/b.nek.svg", 1,
       Converted("a.nek", " (up to date)") + "'bad.nek' No V4.3 nek file!\n" +
           Converted("b.nek"),
       {"sub/b.nek"}, {1, 1, 1, 0}},
  };
  for (const auto& row : kCases) {
    for (const std::vector<std::string>& options : WithAndWithoutJobs(row.options)) {
      TemporaryDirectory work;
      SCOPED_TRACE(std::string(row.what) + " " + Trace(options));
      MakeWork(work);
      const bool under = std::find(options.begin(), options.end(), "-o") != options.end();
      const bool drawn = std::find(options.begin(), options.end(), "--svg") != options.end();
      const std::vector<std::string> inputs = {"a.nek", "bad.nek", "sub/b.nek"};
      std::vector<std::string> first = under ? std::vector<std::string>{"-o", "out"}
                                             : std::vector<std::string>{};
      if (drawn) first.push_back("--svg");
      first.insert(first.end(), inputs.begin(), inputs.end());
      ASSERT_EQ(RunConverterProgram(work / "w", first).exitStatus, 1);
      for (const std::string& input : inputs) {
        SetModified(work / ("w/" + input), 1000);
        if (input == "bad.nek") continue;
        SetModified(work / ((under ? "w/out/" : "w/") + input + ".tvnek"), 2000);
        if (drawn) SetModified(work / ((under ? "w/out/" : "w/") + input + ".svg"), 2000);
      }
      if (*row.setup != '\0') {
        ASSERT_EQ(std::system(("cd '" + work.path() + "' && " + row.setup).c_str()), 0);
      }
      const std::map<std::string, std::string> before = Snapshot(work.path());
      std::vector<std::string> arguments = options;
      arguments.insert(arguments.end(), {"-u", "--log=../run.jsonl", "--report=../page.html"});
      arguments.insert(arguments.end(), inputs.begin(), inputs.end());
      const ProgramResult result = RunConverterProgram(work / "w", arguments);
      EXPECT_EQ(result.exitStatus, row.exitStatus);
      EXPECT_EQ(result.standardOutput, row.standardOutput);
      const auto [written, failed, upToDate, checked] = row.tally;
      const std::vector<std::string> log = Lines(ReadFileBytes(work / "run.jsonl"));
      ASSERT_EQ(log.size(), inputs.size() + 1);
      for (size_t i = 0; i < inputs.size(); ++i) {
        const nlohmann::json line = nlohmann::json::parse(log[i]);
        if (!drawn) {
          EXPECT_FALSE(line.contains("unplaced")) << log[i];
          continue;
        }
        const bool drawnNow = line.at("status") == "written" || line.at("status") == "checked";
        EXPECT_EQ(line.at("unplaced").is_null(), !drawnNow) << log[i];
      }
      const nlohmann::json summary = nlohmann::json::parse(log.back());
      EXPECT_EQ(summary.at("files"), inputs.size());
      EXPECT_EQ(summary.at("written"), written);
      EXPECT_EQ(summary.at("failed"), failed);
      EXPECT_EQ(summary.at("up_to_date"), upToDate);
      EXPECT_EQ(summary.at("checked"), checked);
      const std::string counts = std::to_string(inputs.size()) + " files: " +
                                 std::to_string(written) + " written, " + std::to_string(failed) +
                                 " failed, " + std::to_string(upToDate) + " up to date, " +
                                 std::to_string(checked) + " checked, in ";
      EXPECT_NE(ReadFileBytes(work / "page.html").find(counts), std::string::npos) << counts;
      const std::map<std::string, std::string> after = Snapshot(work.path());
      for (const std::string input : {"a.nek", "sub/b.nek"}) {
        const std::string document = (under ? "w/out/" : "w/") + input + ".tvnek";
        const bool rewritten =
            std::find(row.rewritten.begin(), row.rewritten.end(), input) != row.rewritten.end();
        EXPECT_EQ(after.count(document) != 0 && before.count(document) != 0 &&
                      after.at(document) == before.at(document),
                  !rewritten)
            << document;
      }
    }
  }
}

// An input changed while its document is being written gets that document
// all the same, said so, with the input's time from before, so that the
// next -u run converts it again; the run stops while the document is
// written, and goes on once the input has changed.
TEST(Update, InputChangedWhileConvertedIsConvertedByTheNextRun) {
  for (const bool workers : {false, true}) {
    SCOPED_TRACE(workers ? "with -j 2" : "in one process");
    TemporaryDirectory work;
    WriteFileBytes(work / "big.nek", ManyPlacesNet(60000));
    WriteFileBytes(work / "small.nek", kNetHeader);
    ASSERT_EQ(std::system(("touch -d @1000.000000001 '" + work / "big.nek" + "'").c_str()), 0);
    std::vector<std::string> arguments = {"-u", "big.nek", "small.nek"};
    if (workers) arguments.insert(arguments.begin(), {"-j", "2"});
    std::unique_ptr<ProgramProcess> run = StartConverter(work.path(), arguments);
    ASSERT_TRUE(WaitForDocumentBeingWritten(work.path(), *run));
    // The whole process group stops while the document is not in place.
    ASSERT_EQ(kill(-run->pid(), SIGSTOP), 0);
    const bool stillWriting = !FileExists(work / "big.nek.tvnek");
    WriteFileBytes(work / "big.nek", ReadFileBytes(work / "big.nek") + "\n");
    ASSERT_EQ(std::system(("touch -d @1000.000000001 '" + work / "big.nek" + "'").c_str()), 0);
    ASSERT_EQ(kill(-run->pid(), SIGCONT), 0);
    const ProgramResult result = run->Finish();
    ASSERT_TRUE(stillWriting) << "the document was in place before the run stopped";
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, Converted("big.nek") + Converted("small.nek"));
    EXPECT_EQ(result.standardError, "nek2travix: big.nek: changed while it was converted; the "
                                    "next -u run converts it again\n");
    struct stat document;
    ASSERT_EQ(stat((work / "big.nek.tvnek").c_str(), &document), 0);
    EXPECT_EQ(document.st_mtim.tv_sec, 1000);
    EXPECT_EQ(document.st_mtim.tv_nsec, 1);
    const ProgramResult next = RunConverterProgram(work.path(), arguments);
    EXPECT_EQ(next.standardOutput, Converted("big.nek") + Converted("small.nek", " (up to date)"));
    EXPECT_EQ(next.standardError, "");
  }
}

// A tree with every failure that --check can foresee, beside and under
// the output directory, and files that are written; "^" stands for the
// work directory's path without its leading "/". Converted by a plain
// user, in w/. The long names, separated by spaces, are given nets too.
std::string FailureTreeSetup(const std::string& longNames) {
  return "mkdir -p w/sealed w/^ w/out/locked w/out/x.nek.tvnek w/x.nek.tvnek w/lnk w/file"
         " w/locked/deeper elsewhere"
         " && for f in a x " + longNames + " sealed/b lnk/y file/z locked/c locked/deeper/d ^/x;"
         " do echo '# NEK V4.3 petri net' >w/$f.nek; done"
         " && cp w/a.nek w/net && cp w/a.nek w/net.tvnek && cp w/a.nek x.nek"
         " && echo bad >w/bad.nek && touch w/out/file && ln -s ../../elsewhere w/out/lnk"
         " && chmod -R a+rwX . && chmod 555 w/sealed w/out/locked"
         " && mkdir w/sticky w/out/sticky && echo '# NEK V4.3 petri net' >w/sticky/s.nek"
         " && touch w/sticky/s.nek.tvnek w/out/sticky/s.nek.tvnek"
         " && chmod 1777 w/sticky w/out/sticky && ln -s nowhere w/dangling";
}

// A net whose one arc has a graphic for an end that none has, which its
// picture cannot place.
const std::string kNetWithLooseArc =
    kNetHeader +
    "P {1\nx \"p\" 0 1 0 [0] 0\nM 0 I 10 N 0 60 60 -5 24 0 0\n}\n"
    "T {1\nx \"t1\" 0 0 [0] 0 0\nM 0 I 20 N 0 160 60 -5 24 0 0 0\n}\n"
    "A {\nx 1 0 [0] 0 0\n0\nM 0 I 30 N 0 P 1 I 10 N 0 T 1 I 21 N 0 0 -10 0 0 1 110 60\n}\n";

// Over a tree of every failure that --check can foresee, among them names
// of documents and of output directories of NAME_MAX bytes and of one
// byte more, it says what the real run says.
TEST(Check, WritesNothingAndSaysWhatARealRunSays) {
  const std::string longName(250, 'n');
  // Their documents' names have NAME_MAX bytes, and one more.
  const std::string atNameMax(NAME_MAX - 10, 'm');
  const std::string pastNameMax(NAME_MAX - 9, 'p');
  static const struct {
    std::vector<std::string> options;
    // Reasons the run must give, so that the comparison is not of nothing.
    std::vector<std::string> reasons;
    // Whether the real run writes a.nek's document; none is written where
    // the output directory cannot be made.
    bool written = true;
  } kCases[] = {
      {{}, {"x.nek.tvnek: Is a directory", "sealed/b.nek.tvnek: Permission denied",
            ".nek.tvnek: File name too long", "net.tvnek: would replace an input file",
            "bad.nek:1: first line", "sticky/s.nek.tvnek: Operation not permitted"}},
      {{"-o", "out"}, {"out/x.nek.tvnek: Is a directory", "out/lnk is a symbolic link",
                       "out/file/z.nek.tvnek: Not a directory",
                       "out/locked/c.nek.tvnek: Permission denied",
                       "out/locked/deeper/d.nek.tvnek: Permission denied",
                       "would replace the document of ../x.nek",
                       "out/sticky/s.nek.tvnek: Operation not permitted"}},
      {{"-o", "fresh/deep"}, {"would replace the document of ../x.nek",
                              ".nek.tvnek: File name too long"}},
      {{"-o", "dangling"}, {"dangling/a.nek.tvnek: No such file or directory"}, false},
      {{"-o", std::string(NAME_MAX, 'd')}, {"would replace the document of ../x.nek",
                                           "p.nek.tvnek: File name too long"}},
      {{"-o", std::string(NAME_MAX + 1, 'd')}, {"d/a.nek.tvnek: File name too long"}, false},
      {{"--svg"}, {"x.nek.tvnek: Is a directory", "sealed/b.nek.tvnek: Permission denied",
                   "net.tvnek: would replace an input file", "bad.nek:1: first line",
                   "sticky/s.nek.tvnek: Operation not permitted",
                   "loose.nek: 1 drawing could not be placed"}},
      {{"--svg", "-o", "out"}, {"out/x.nek.tvnek: Is a directory", "out/lnk is a symbolic link",
                                "out/locked/c.nek.tvnek: Permission denied",
                                "would replace the document of ../x.nek",
                                "out/sticky/s.nek.tvnek: Operation not permitted",
                                "loose.nek: 1 drawing could not be placed"}},
  };
  for (const auto& row : kCases) {
    for (const std::vector<std::string>& options : WithAndWithoutJobs(row.options)) {
      TemporaryDirectory work;
      SCOPED_TRACE(Trace(options));
      ASSERT_EQ(std::system(("cd '" + work.path() + "' && " +
                             Filled(work, FailureTreeSetup(longName + " " + atNameMax + " " +
                                                           pastNameMax)))
                                .c_str()),
                0);
      WriteFileBytes(work / "w/loose.nek", kNetWithLooseArc);
      std::vector<std::string> arguments = options;
      for (const std::string& input : std::vector<std::string>{"a.nek", "x.nek", "sealed/b.nek", "net", "net.tvnek", longName + ".nek",
            atNameMax + ".nek", pastNameMax + ".nek", "bad.nek",
            "missing.nek", "lnk/y.nek", "file/z.nek", "locked/c.nek", "locked/deeper/d.nek",
            "../x.nek", Filled(work, "^/x.nek"), "sticky/s.nek", "loose.nek"})
        arguments.push_back(input);
      std::vector<std::string> checking = arguments;
      checking.insert(checking.begin(), "--check");
      const std::map<std::string, std::string> before = Snapshot(work.path());
      const ProgramResult checked = RunConverterUnprivileged(work / "w", checking);
      EXPECT_EQ(Snapshot(work.path()), before);

      const ProgramResult real = RunConverterUnprivileged(work / "w", arguments);
      EXPECT_EQ(checked.exitStatus, real.exitStatus);
      EXPECT_EQ(real.exitStatus, 1);
      EXPECT_EQ(Replaced(checked.standardOutput, "' (checked)\n", "'\n"), real.standardOutput);
      EXPECT_EQ(checked.standardError, real.standardError);
      EXPECT_NE(checked.standardOutput.find(row.written ? Converted("a.nek", " (checked)")
                                                        : Unwritten("a.nek")),
                std::string::npos);
      for (const std::string& reason : row.reasons)
        EXPECT_NE(real.standardError.find(reason), std::string::npos) << reason;
      EXPECT_EQ(real.standardOutput.find(Converted(atNameMax + ".nek")) != std::string::npos,
                row.written);
      EXPECT_NE(real.standardOutput.find(Unwritten(pastNameMax + ".nek")), std::string::npos);
      EXPECT_EQ(Snapshot(work.path()) != before, row.written);
    }
  }
}

// Runs --check and then the real run, each after setup, in work, and
// expects them to say the same, the real run failing with reason.
void ExpectCheckAsRealRun(const TemporaryDirectory& work, const std::string& setup,
                          const std::vector<std::string>& arguments, const std::string& reason) {
  std::vector<std::string> checking = arguments;
  checking.insert(checking.begin(), "--check");
  const ProgramResult checked = RunConverterAfterShell(work.path(), setup, checking);
  const ProgramResult real = RunConverterAfterShell(work.path(), setup, arguments);
  EXPECT_EQ(real.exitStatus, 1);
  EXPECT_EQ(checked.exitStatus, real.exitStatus);
  EXPECT_EQ(Replaced(checked.standardOutput, "' (checked)\n", "'\n"), real.standardOutput);
  EXPECT_EQ(checked.standardError, real.standardError);
  EXPECT_NE(real.standardError.find(reason), std::string::npos) << real.standardError;
}

// Takes the attribute off the file again, so that it can be removed.
class FileAttribute {
 public:
  FileAttribute(const std::string& path, const std::string& attribute)
      : path_(path), attribute_(attribute) {}
  ~FileAttribute() { Change('-'); }
  // The failure of chattr, empty when it set the attribute.
  std::string Set() {
    const std::string said = path_ + ".said";
    const bool set = Change('+', " 2>'" + said + "'");
    const std::string failure = set ? "" : ReadFileBytes(said);
    unlink(said.c_str());
    return failure;
  }

 private:
  bool Change(char sign, const std::string& redirection = " 2>/dev/null") {
    return std::system(("chattr " + std::string(1, sign) + attribute_ + " '" + path_ + "'" +
                        redirection)
                           .c_str()) == 0;
  }
  std::string path_;
  std::string attribute_;
};

// An immutable or append-only document cannot be replaced, even by root.
TEST(Check, SaysAsTheRealRunOfAnImmutableOrAppendOnlyDocument) {
  for (const char* attribute : {"i", "a"}) {
    for (const std::vector<std::string>& options : WithAndWithoutJobs({"--svg"})) {
      SCOPED_TRACE(std::string("+") + attribute + " " + Trace(options));
      TemporaryDirectory work;
      WriteFileBytes(work / "a.nek", kNetHeader);
      WriteFileBytes(work / "b.nek", kNetHeader);
      WriteFileBytes(work / "a.nek.tvnek", "earlier\n");
      FileAttribute fixed(work / "a.nek.tvnek", attribute);
      const std::string failure = fixed.Set();
      if (!failure.empty())
        GTEST_SKIP() << "chattr +" << attribute << " is not possible here: " << failure;
      std::vector<std::string> arguments = options;
      arguments.insert(arguments.end(), {"a.nek", "b.nek"});
      ExpectCheckAsRealRun(work, "", arguments, "a.nek.tvnek: Operation not permitted");
      EXPECT_EQ(ReadFileBytes(work / "a.nek.tvnek"), "earlier\n");
    }
  }
}

// A document that is a mount point, a file of another file system bound
// onto it in a mount namespace of the run's own, cannot be renamed over.
TEST(Check, SaysAsTheRealRunOfADocumentThatIsAMountPoint) {
  if (geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
    GTEST_SKIP() << "needs root and a mount namespace of its own (unshare -m)";
  const std::string setup =
      "exec unshare -m sh -c 'mount -t tmpfs none mnt && echo bound >mnt/f"
      " && mount --bind mnt/f a.nek.tvnek && exec \"$0\" \"$@\"' \"$0\" \"$@\"";
  for (const std::vector<std::string>& options : WithAndWithoutJobs({})) {
    SCOPED_TRACE(Trace(options));
    TemporaryDirectory work;
    WriteFileBytes(work / "a.nek", kNetHeader);
    WriteFileBytes(work / "b.nek", kNetHeader);
    WriteFileBytes(work / "a.nek.tvnek", "earlier\n");
    ASSERT_EQ(mkdir((work / "mnt").c_str(), 0755), 0);
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"a.nek", "b.nek"});
    ExpectCheckAsRealRun(work, setup, arguments, "a.nek.tvnek: Device or resource busy");
    EXPECT_EQ(ReadFileBytes(work / "a.nek.tvnek"), "earlier\n");
  }
}

struct ListCase {
  const char* what;
  // Shell commands run in the work directory first.
  std::string setup;
  std::vector<std::string> arguments;
  int exitStatus;
  std::string standardOutput;
  std::string standardError;
};

// --list prints the line of each input as a run names it and leaves the
// tree as it was: no document, no directory, no file opened (a FIFO named
// would wait for a writer), whatever the inputs hold. -u adds what it
// would pass over; a pattern's directory that cannot be read fails the
// run, and an option that writes or converts makes the command line wrong.
TEST(List, SaysWhatARunWouldWriteAndWritesNothing) {
  const std::string kOldDocuments =
      "touch -d @1000 w/a.nek w/sub/b.nek && touch -d @2000 w/a.nek.tvnek && "
      "touch -d @500 w/sub/b.nek.tvnek && mkdir -p w/out/sub && "
      "touch -d @500 w/out/a.nek.tvnek && touch -d @2000 w/out/sub/b.nek.tvnek";
  const std::string kOtherCase =
      "nek2travix: 1 file matches '*.nek' only in another case (--ignore-case takes them)\n";
  const ListCase kCases[] = {
      {"files and a pattern", "touch w/C.NEK", {"--list", "bad.nek", "*.nek", "missing.nek"}, 0,
       "bad.nek -> bad.nek.tvnek\nsub/b.nek -> sub/b.nek.tvnek\na.nek -> a.nek.tvnek\n"
       "bad.nek -> bad.nek.tvnek\nmissing.nek -> missing.nek.tvnek\n",
       kOtherCase},
      {"the case ignored, quiet", "touch w/C.NEK", {"-q", "--ignore-case", "--list", "*.nek"}, 0,
       "sub/b.nek -> sub/b.nek.tvnek\nC.NEK -> C.NEK.tvnek\na.nek -> a.nek.tvnek\n"
       "bad.nek -> bad.nek.tvnek\n",
       ""},
      {"names as they are", "printf x >'w/c d.nek' && printf x >\"$(printf 'w/\\351.nek')\"",
       {"--list", "./c d.nek", "\xe9.nek", "%/w/a.nek", "../x.nek"}, 0,
       "./c d.nek -> ./c d.nek.tvnek\n\xe9.nek -> \xe9.nek.tvnek\n%/w/a.nek -> %/w/a.nek.tvnek\n"
       "../x.nek -> ../x.nek.tvnek\n",
       ""},
      {"under -o", "", {"--list", "-o", "out", "a.nek", "%/w/sub/b.nek", "../x.nek"}, 0,
       "a.nek -> out/a.nek.tvnek\n%/w/sub/b.nek -> out/sub/b.nek.tvnek\n"
       "../x.nek -> out/^/x.nek.tvnek\n",
       ""},
      {"up to date and stale", kOldDocuments, {"--list", "-u", "a.nek", "sub/b.nek"}, 0,
       "a.nek -> a.nek.tvnek (up to date)\nsub/b.nek -> sub/b.nek.tvnek\n", ""},
      {"up to date and stale under -o", kOldDocuments,
       {"--list", "-u", "-o", "out", "a.nek", "sub/*.nek"}, 0,
       "a.nek -> out/a.nek.tvnek\nsub/b.nek -> out/sub/b.nek.tvnek (up to date)\n", ""},
      {"a FIFO and a device", "mkfifo w/fifo.nek", {"--list", "fifo.nek", "/dev/null"}, 0,
       "fifo.nek -> fifo.nek.tvnek\n/dev/null -> stdout\n", ""},
      {"standard input", "", {"--list", "-"}, 0, "stdin -> stdout\n", ""},
      {"a list of files", "printf 'a.nek\\nsub/b.nek\\n' >w/list",
       {"--list", "--files-from", "list"}, 0, "a.nek -> a.nek.tvnek\nsub/b.nek -> sub/b.nek.tvnek\n",
       ""},
      {"a pattern's directory missing", "", {"--list", "nowhere/*.nek", "a.nek"}, 1,
       "a.nek -> a.nek.tvnek\n", "nek2travix: nowhere: No such file or directory\n"},
      {"with --check", "", {"--list", "--check", "a.nek"}, 2, "",
       WrongCommandLineText("Option 'list' cannot go with --check.")},
      {"with --log", "", {"--log=run.jsonl", "--list", "a.nek"}, 2, "",
       WrongCommandLineText("Option 'list' cannot go with --log.")},
      {"with --report", "", {"--list", "--report", "page.html", "a.nek"}, 2, "",
       WrongCommandLineText("Option 'list' cannot go with --report.")},
      {"with --svg", "", {"--svg", "--list", "a.nek"}, 2, "",
       WrongCommandLineText("Option 'list' cannot go with --svg.")},
  };
  for (const ListCase& row : kCases) {
    for (const std::vector<std::string>& options : WithAndWithoutJobs({})) {
      if (!options.empty() && row.arguments.back() == "-") continue;
      SCOPED_TRACE(std::string(row.what) + " " + Trace(options));
      TemporaryDirectory work;
      const auto fill = [&work](const std::string& text) { return Filled(work, text); };
      MakeWork(work);
      if (!row.setup.empty()) {
        ASSERT_EQ(std::system(("cd '" + work.path() + "' && " + row.setup).c_str()), 0);
      }
      std::vector<std::string> arguments = options;
      for (const std::string& argument : row.arguments) arguments.push_back(fill(argument));
      const std::map<std::string, std::string> before = Snapshot(work.path());

      const ProgramResult result = RunConverterProgram(work / "w", arguments);
      EXPECT_EQ(result.exitStatus, row.exitStatus);
      EXPECT_EQ(result.standardOutput, fill(row.standardOutput));
      EXPECT_EQ(result.standardError, row.standardError);
      EXPECT_EQ(Snapshot(work.path()), before);
    }
  }
}

}  // namespace
