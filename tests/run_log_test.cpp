// The log of --log as a JSON parser reads it back: a line for every file of
// the batch, in order, that says what its console line says, and the
// summary; the same with workers and with -q, and nothing else of the run
// changed by it. A run killed by a signal has logged every file whose line
// it printed. A log that is a file of the batch is a wrong command line,
// and one that cannot be opened or written fails the run without stopping
// it.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/program_runner.h"

namespace {

using Json = nlohmann::json;

// Each line of the log parsed; a line that is no JSON fails the test.
std::vector<Json> ReadLog(const std::string& path) {
  std::vector<Json> objects;
  for (const std::string& line : Lines(ReadFileBytes(path))) {
    try {
      objects.push_back(Json::parse(line));
    } catch (const Json::exception& failure) {
      ADD_FAILURE() << failure.what() << ": " << line;
    }
  }
  return objects;
}

std::string BaseNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The raw bytes of a name from its text, or from its hex when there is one.
std::string NameBytesOf(const Json& object, const std::string& key) {
  if (!object.contains(key + "_hex")) return object.at(key).get<std::string>();
  const std::string hex = object.at(key + "_hex").get<std::string>();
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The console lines that the file lines of a log stand for: those of
// the files that were opened, left out when -q leaves them out.
std::string ConsoleLinesOf(const std::vector<Json>& log, bool quiet) {
  std::string lines;
  for (const Json& object : log) {
    if (object.at("type") != "file" || object.at("input_bytes").is_null()) continue;
    if (quiet && object.at("status") == "written") continue;
    lines += "'" + BaseNameOf(NameBytesOf(object, "input")) + "' " +
             NameBytesOf(object, "message") + "\n";
  }
  return lines;
}

// A log without its times, which differ from run to run and tree to tree.
std::vector<Json> WithoutSeconds(std::vector<Json> log) {
  for (Json& object : log) {
    object.erase("seconds");
    object.erase("input_mtime_ns");
  }
  return log;
}

struct TreeRun {
  ProgramResult result;
  std::map<std::string, std::string> files;
  std::vector<Json> log;
};

// Converts a fresh tree of the end-to-end cases, the failure examples, a
// net whose name is no UTF-8 and a directory in the place of one output,
// with options; the tree's regular files afterwards, and the log.
TreeRun ConvertTree(const std::vector<std::string>& options) {
  TemporaryDirectory work;
  const std::string tree = work / "tree";
  EXPECT_EQ(mkdir(tree.c_str(), 0755), 0);
  for (const std::string& directory :
       {std::string(NEK2TRAVIX_CASES), std::string(NEK2TRAVIX_EXAMPLES) + "/failures"}) {
    for (const std::string& name : ListDirectory(directory))
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".nek") == 0)
        WriteFileBytes(tree + "/" + name, ReadFileBytes(directory + "/" + name));
  }
  WriteFileBytes(tree + "/bad\xff.nek", ManyPlacesNet(3));
  EXPECT_EQ(mkdir((tree + "/unwritable.nek.tvnek").c_str(), 0755), 0);
  std::vector<std::string> arguments = options;
  arguments.insert(arguments.end(), {"tree/*.nek", "missing.nek"});
  TreeRun run;
  run.result = RunConverterProgram(work.path(), arguments);
  for (const std::string& name : ListDirectory(tree)) {
    struct stat status;
    if (stat((tree + "/" + name).c_str(), &status) == 0 && S_ISREG(status.st_mode))
      run.files[name] = ReadFileBytes(tree + "/" + name);
  }
  run.log = ReadLog(work / "run.jsonl");
  return run;
}

void ExpectSameConsoleAndFiles(const TreeRun& run, const TreeRun& expected) {
  EXPECT_EQ(run.result.exitStatus, expected.result.exitStatus);
  EXPECT_EQ(run.result.standardOutput, expected.result.standardOutput);
  EXPECT_EQ(run.result.standardError, expected.result.standardError);
  EXPECT_EQ(run.files, expected.files);
}

TEST(LoggedRun, EveryFileHasALineInOrderThatSaysWhatItsConsoleLineSays) {
  static const std::vector<std::string> kOptions[] = {
      {}, {"-j", "4"}, {"-q"}, {"-q", "-j", "4"}};
  std::vector<Json> firstLog;
  for (const std::vector<std::string>& options : kOptions) {
    std::string command;
    for (const std::string& option : options) command += option + " ";
    SCOPED_TRACE(command);
    std::vector<std::string> logged = options;
    logged.push_back("--log=run.jsonl");
    const TreeRun run = ConvertTree(logged);
    ExpectSameConsoleAndFiles(run, ConvertTree(options));
    const bool quiet = options.size() > 0 && options[0] == "-q";
    ASSERT_GE(run.log.size(), 2u);
    EXPECT_EQ(ConsoleLinesOf(run.log, quiet), run.result.standardOutput);

    const Json& summary = run.log.back();
    EXPECT_EQ(summary.at("type"), "summary");
    std::map<std::string, size_t> statuses;
    for (size_t i = 0; i + 1 < run.log.size(); ++i) {
      const Json& line = run.log[i];
      const std::string input = NameBytesOf(line, "input");
      SCOPED_TRACE(input);
      EXPECT_EQ(line.at("type"), "file");
      ++statuses[line.at("status").get<std::string>()];
      const bool written = line.at("status") == "written";
      EXPECT_EQ(written, run.files.count(BaseNameOf(input) + ".tvnek") == 1);
      const bool read = !line.at("input_bytes").is_null();
      if (read) {
        EXPECT_EQ(line.at("input_bytes"), run.files.at(BaseNameOf(input)).size());
      }
      EXPECT_EQ(line.contains("input_hex"), input == "tree/bad\xff.nek");
      EXPECT_EQ(line.at("places").is_null(),
                !written && BaseNameOf(input) != "unwritable.nek");
      if (!line.at("line").is_null()) {
        const std::string reason = "nek2travix: " + input + ":" +
                                   std::to_string(line.at("line").get<int>()) + ": " +
                                   line.at("reason").get<std::string>();
        EXPECT_NE(run.result.standardError.find(reason), std::string::npos) << reason;
      }
    }
    EXPECT_EQ(statuses["written"], summary.at("written"));
    EXPECT_EQ(statuses["failed"], summary.at("failed"));
    EXPECT_EQ(run.log.size() - 1, summary.at("files"));
    EXPECT_EQ(summary.at("up_to_date"), 0);
    EXPECT_EQ(summary.at("checked"), 0);
    if (firstLog.empty()) firstLog = WithoutSeconds(run.log);
    EXPECT_EQ(WithoutSeconds(run.log), firstLog);
  }
  EXPECT_EQ(firstLog.back().at("files"), 20);
  const Json& noUtf8 = firstLog[1];
  EXPECT_EQ(noUtf8.at("input"), "tree/bad\xef\xbf\xbd.nek");
  EXPECT_EQ(noUtf8.at("input_hex"), "747265652f626164ff2e6e656b");
  EXPECT_EQ(noUtf8.at("places"), 3);
  EXPECT_EQ(noUtf8.at("graphics"), 15);
}

// A pattern without a directory part names its files relative to the
// working directory in the log, the reason lines and the page, as a
// pattern with one names them after it; the documents are the same as
// those of the files named one by one.
TEST(LoggedRun, PatternWithoutDirectoryPartNamesFilesRelativeToTheWorkingDirectory) {
  static const struct {
    std::vector<std::string> options;
    std::vector<std::string> outputs;
  } kCases[] = {
      {{}, {"sub/a.nek.tvnek", "b.nek.tvnek", ""}},
      {{"-o", "out"}, {"out/sub/a.nek.tvnek", "out/b.nek.tvnek", ""}},
      {{"-j", "4"}, {"sub/a.nek.tvnek", "b.nek.tvnek", ""}},
  };
  const std::vector<std::string> kInputs = {"sub/a.nek", "b.nek", "bad.nek"};
  for (const auto& row : kCases) {
    std::string command;
    for (const std::string& option : row.options) command += option + " ";
    SCOPED_TRACE(command);
    TemporaryDirectory work;
    TemporaryDirectory named;
    for (const TemporaryDirectory* tree : {&work, &named}) {
      ASSERT_EQ(mkdir((*tree / "sub").c_str(), 0755), 0);
      WriteFileBytes(*tree / "sub/a.nek", ManyPlacesNet(2));
      WriteFileBytes(*tree / "b.nek", kNetHeader);
      WriteFileBytes(*tree / "bad.nek", "not a net\n");
    }
    std::vector<std::string> arguments = row.options;
    arguments.insert(arguments.end(), {"--log=run.jsonl", "--report=run.html", "*.nek"});
    const ProgramResult result = RunConverterProgram(work.path(), arguments);
    std::vector<std::string> one = row.options;
    one.insert(one.end(), kInputs.begin(), kInputs.end());
    const ProgramResult byName = RunConverterProgram(named.path(), one);

    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, byName.standardOutput);
    EXPECT_EQ(result.standardError,
              "nek2travix: bad.nek:1: first line is not a NEK V4.3 header\n");
    EXPECT_EQ(result.standardError, byName.standardError);
    const std::vector<Json> log = ReadLog(work / "run.jsonl");
    ASSERT_EQ(log.size(), kInputs.size() + 1);
    for (size_t i = 0; i < kInputs.size(); ++i) {
      EXPECT_EQ(log[i].at("input"), kInputs[i]);
      if (row.outputs[i].empty()) continue;
      EXPECT_EQ(log[i].at("output"), row.outputs[i]);
      EXPECT_EQ(ReadFileBytes(work / row.outputs[i]), ReadFileBytes(named / row.outputs[i]));
    }
    const std::string page = ReadFileBytes(work / "run.html");
    EXPECT_NE(page.find("sub/a.nek"), std::string::npos);
    // Only where the page names the directory its paths are relative to.
    const size_t directory = page.find(work.path());
    ASSERT_NE(directory, std::string::npos);
    EXPECT_EQ(page.find(work.path(), directory + 1), std::string::npos);
  }
}

// Killed by SIGTERM while a large net is being written, once its small
// nets are done, the run has logged every file whose line it printed, and
// no summary.
TEST(LoggedRun, RunKilledByASignalHasLoggedEveryFileItPrinted) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j", "4"}}) {
    SCOPED_TRACE(options.empty() ? "in one process" : "with -j 4");
    TemporaryDirectory work;
    std::vector<std::string> arguments = options;
    arguments.push_back("--log=run.jsonl");
    for (const std::string& name : WriteSmallThenLargeNets(work)) arguments.push_back(name);
    ProgramResult result;
    ASSERT_TRUE(TerminateWhileLargeNetWritten(work, arguments, result));

    EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
    const std::vector<Json> log = ReadLog(work / "run.jsonl");
    EXPECT_GE(log.size(), 6u);
    EXPECT_EQ(ConsoleLinesOf(log, false), result.standardOutput);
    for (const Json& line : log) EXPECT_EQ(line.at("type"), "file");
  }
}

// The bytes waiting in a pipe, from its reading end.
int BytesInPipe(int reader) {
  int bytes = 0;
  return ioctl(reader, FIONREAD, &bytes) == 0 ? bytes : -1;
}

bool Sleeping(pid_t pid) {
  const std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return end != std::string::npos && stat.compare(end + 2, 1, "S") == 0;
}

// A console pipe that its reader has stopped reading holds the run, which
// prints into it, up: an interrupt then ends the run by itself, its
// workers too, at once. The log has the line of the file whose console
// line was cut short; the pipe holds what it had taken of the lines.
TEST(LoggedRun, InterruptWhileTheConsoleWaitsForItsReaderEndsTheRun) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j", "3"}}) {
    SCOPED_TRACE(options.empty() ? "in one process" : "with -j 3");
    TemporaryDirectory work;
    // Long names, so that the lines fill the pipe after a few hundred files.
    for (int i = 0; i < 600; ++i)
      WriteFileBytes(work / (std::string(200, 'n') + NumberedNetName(i, 3)), kNetHeader);
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--log=run.jsonl", "n*.nek"});
    const std::unique_ptr<ProgramProcess> run =
        StartConverter(work.path(), arguments, Console::kUnreadPipe);
    const int reader = run->consoleReader();
    int before = -1;
    const bool heldUp = WaitWhileRunning(*run, [&] {
      const int now = BytesInPipe(reader);
      if (now < 32 * 1024 || now != before || !Sleeping(run->pid())) {
        before = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return false;
      }
      return true;
    });
    ASSERT_TRUE(heldUp) << "the run never waited for its console";
    ASSERT_EQ(kill(run->pid(), SIGINT), 0);
    const ProgramResult result = run->Finish(20);

    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 128 + SIGINT);
    std::string taken(BytesInPipe(reader), '\0');
    ASSERT_EQ(read(reader, &taken[0], taken.size()), static_cast<ssize_t>(taken.size()));
    const std::vector<Json> log = ReadLog(work / "run.jsonl");
    for (const Json& line : log) EXPECT_EQ(line.at("type"), "file");
    const std::string logged = ConsoleLinesOf(log, false);
    EXPECT_LT(taken.size(), logged.size()) << "no line was cut short";
    EXPECT_EQ(logged.compare(0, taken.size(), taken), 0) << taken;
    EXPECT_LT(log.size(), 600u);
    EXPECT_FALSE(HoldsTemporaryFile(work.path()));
    EXPECT_TRUE(ChildrenOf(run->pid()).empty());
  }
}

// A standard input that is a pipe is read like a file: its bytes are
// those it was fed.
TEST(LoggedRun, PipeGivesTheBytesReadFromIt) {
  TemporaryDirectory work;
  const std::string net = ManyPlacesNet(2);
  const std::unique_ptr<ProgramProcess> run = StartConverter(
      work.path(), {"--log=run.jsonl", "/dev/stdin"}, Console::kCaptured, true);
  run->FeedInput(net);
  EXPECT_EQ(run->Finish().exitStatus, 0);
  const std::vector<Json> log = ReadLog(work / "run.jsonl");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].at("input_bytes"), net.size());
  EXPECT_EQ(log[0].at("places"), 2);
}

struct LogPathCase {
  const char* what;
  // Run in the working directory, which holds a.nek and b.nek, before the
  // converter.
  const char* setup;
  std::vector<std::string> arguments;
  int exitStatus;
  std::string standardError;
  // The lines the log holds afterwards; -1 when it must not exist.
  int logLines;
  const char* logPath;
};

const std::string kBothWritten = "'a.nek' -> 'a.nek.tvnek'\n'b.nek' -> 'b.nek.tvnek'\n";

TEST(LoggedRun, LogThatIsAFileOfTheBatchOrCannotBeWritten) {
  static const LogPathCase kCases[] = {
      {"an input", "", {"--log=a.nek", "a.nek", "b.nek"}, 2,
       WrongCommandLineText("The log 'a.nek' is the input 'a.nek' of the batch."), -1, ""},
      {"a link to an input", "ln -s b.nek link", {"--log", "link", "a.nek", "b.nek"}, 2,
       WrongCommandLineText("The log 'link' is the input 'b.nek' of the batch."), -1, ""},
      {"an input by a pattern", "", {"--log=./b.nek", "*.nek"}, 2,
       WrongCommandLineText("The log './b.nek' is the input 'b.nek' of the batch."), -1, ""},
      {"an earlier document", "touch b.nek.tvnek", {"--log=b.nek.tvnek", "a.nek", "b.nek"}, 2,
       WrongCommandLineText("The log 'b.nek.tvnek' is the document 'b.nek.tvnek' of the batch."),
       -1, ""},
      {"a document to come", "", {"--log=./b.nek.tvnek", "a.nek", "b.nek"}, 2,
       WrongCommandLineText("The log './b.nek.tvnek' is the document 'b.nek.tvnek' of the batch."),
       -1, "b.nek.tvnek"},
      {"a picture to come", "", {"--svg", "--log=a.nek.svg", "a.nek", "b.nek"}, 2,
       WrongCommandLineText("The log 'a.nek.svg' is the picture 'a.nek.svg' of the batch."), -1,
       "a.nek.svg"},
      {"the list of the files", "printf 'a.nek\\nb.nek\\n' > list",
       {"--log=list", "--files-from", "list"}, 2,
       WrongCommandLineText("The log 'list' is the list 'list' of the run."), -1, ""},
      {"in no directory", "", {"--log=nowhere/run.jsonl", "a.nek", "b.nek"}, 1,
       "nek2travix: nowhere/run.jsonl: No such file or directory\n", -1, "nowhere/run.jsonl"},
      {"a directory", "mkdir run.jsonl", {"--log=run.jsonl", "a.nek", "b.nek"}, 1,
       "nek2travix: run.jsonl: Is a directory\n", -1, ""},
      {"a full disk", "", {"--log=/dev/full", "a.nek", "b.nek"}, 1,
       "nek2travix: /dev/full: No space left on device\n", -1, ""},
      {"a log from before that is none", "seq 10 > run.jsonl", {"--log=run.jsonl", "a.nek", "b.nek"},
       0, "nek2travix: run.jsonl: earlier log not read (no line of it is a log line)\n", 3,
       "run.jsonl"},
  };
  for (const LogPathCase& row : kCases) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j", "4"}}) {
      SCOPED_TRACE(std::string(row.what) + (options.empty() ? "" : ", with -j 4"));
      TemporaryDirectory work;
      for (const char* name : {"a.nek", "b.nek"}) WriteFileBytes(work / name, kNetHeader);
      std::vector<std::string> arguments = options;
      arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
      const ProgramResult result = RunConverterAfterShell(work.path(), row.setup, arguments);

      EXPECT_EQ(result.exitStatus, row.exitStatus);
      EXPECT_EQ(result.standardError, row.standardError);
      EXPECT_EQ(result.standardOutput, row.exitStatus == 2 ? "" : kBothWritten);
      EXPECT_EQ(ReadFileBytes(work / "a.nek"), kNetHeader);
      EXPECT_EQ(ReadFileBytes(work / "b.nek"), kNetHeader);
      if (row.logPath[0] == 0) continue;
      EXPECT_EQ(FileExists(work / row.logPath), row.logLines >= 0);
      if (row.logLines >= 0) {
        EXPECT_EQ(ReadLog(work / row.logPath).size(), static_cast<size_t>(row.logLines));
      }
    }
  }
}

}  // namespace

namespace {

// A net whose one arc has a graphic for an end that none has, which its
// picture cannot place.
const std::string kLooseArcNet =
    kNetHeader +
    "P {1\nx \"p\" 0 1 0 [0] 0\nM 0 I 10 N 0 60 60 -5 24 0 0\n}\n"
    "T {1\nx \"t1\" 0 0 [0] 0 0\nM 0 I 20 N 0 160 60 -5 24 0 0 0\n}\n"
    "A {\nx 1 0 [0] 0 0\n0\nM 0 I 30 N 0 P 1 I 10 N 0 T 1 I 21 N 0 0 -10 0 0 1 110 60\n}\n";

const char* const kCountKeys[] = {"places", "transitions", "coarse_places", "coarse_transitions",
                                  "arcs",   "comments",    "graphics",      "output_bytes",
                                  "unplaced"};

// A tree of nets with pictures to draw: one of many places, one whose
// picture cannot place a drawing, one of a name of no UTF-8 and one
// that fails.
void WriteRerunTree(const TemporaryDirectory& work) {
  EXPECT_EQ(mkdir((work / "tree").c_str(), 0755), 0);
  WriteFileBytes(work / "tree/many.nek", ManyPlacesNet(40));
  WriteFileBytes(work / "tree/loose.nek", kLooseArcNet);
  WriteFileBytes(work / "tree/b\xff.nek",
                 ReadFileBytes(std::string(NEK2TRAVIX_CASES) + "/realistic_net.nek"));
  WriteFileBytes(work / "tree/bad.nek", "no net\n");
}

const std::vector<std::string> kRerunArguments = {"--svg", "--log=run.jsonl",
                                                  "--report=page.html", "tree/*.nek"};

std::vector<std::string> WithUpdate(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "-u");
  return arguments;
}

// The line of the log for the input named.
const Json& LineOf(const std::vector<Json>& log, const std::string& input) {
  for (const Json& line : log)
    if (line.at("type") == "file" && NameBytesOf(line, "input") == input) return line;
  ADD_FAILURE() << "no line for " << input;
  return log.back();
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

}  // namespace

// A -u rerun with the log of the first run at its path gives every file
// up to date the counts, sizes and unplaced drawings that the first run
// logged, and its row on the page its picture and what could not be
// placed; so does a rerun of that rerun; the summaries' sums stay those of
// the first run. An input touched since is converted again, and one whose
// earlier line does not match has its counts null.
TEST(LoggedRun, RerunKeepsTheCountsAndPicturesOfFilesUpToDate) {
  for (const std::vector<std::string>& jobs : {std::vector<std::string>{}, {"-j", "4"}}) {
    SCOPED_TRACE(jobs.empty() ? "one process" : "four jobs");
    TemporaryDirectory work;
    WriteRerunTree(work);
    std::vector<std::string> arguments = jobs;
    arguments.insert(arguments.end(), kRerunArguments.begin(), kRerunArguments.end());
    ASSERT_EQ(RunConverterProgram(work.path(), arguments).exitStatus, 1);
    const std::vector<Json> first = ReadLog(work / "run.jsonl");
    const std::string firstPage = ReadFileBytes(work / "page.html");
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first.back().at("places"), 40 + 3 + 1);

    for (int rerun = 1; rerun <= 2; ++rerun) {
      SCOPED_TRACE("rerun " + std::to_string(rerun));
      const ProgramResult result = RunConverterProgram(work.path(), WithUpdate(arguments));
      EXPECT_EQ(result.exitStatus, 1);
      const std::vector<Json> log = ReadLog(work / "run.jsonl");
      ASSERT_EQ(log.size(), first.size());
      for (size_t i = 0; i + 1 < log.size(); ++i) {
        SCOPED_TRACE(log[i].dump());
        EXPECT_EQ(log[i].at("input"), first[i].at("input"));
        EXPECT_EQ(log[i].at("input_mtime_ns"), first[i].at("input_mtime_ns"));
        EXPECT_EQ(log[i].at("input_bytes"), first[i].at("input_bytes"));
        EXPECT_EQ(log[i].at("status"), first[i].at("status") == "written" ? "up to date" : "failed");
        for (const char* key : kCountKeys) EXPECT_EQ(log[i].at(key), first[i].at(key)) << key;
      }
      for (const char* key : {"places", "transitions", "coarse_places", "coarse_transitions",
                              "arcs", "comments"})
        EXPECT_EQ(log.back().at(key), first.back().at(key)) << key;
      const std::string page = ReadFileBytes(work / "page.html");
      EXPECT_EQ(Occurrences(page, ".svg\""), Occurrences(firstPage, ".svg\""));
      EXPECT_GT(Occurrences(firstPage, "1 drawing could not be placed"), 0u);
      EXPECT_EQ(Occurrences(page, "1 drawing could not be placed"),
                Occurrences(firstPage, "1 drawing could not be placed"));
    }

    // A touched input is converted again; a log whose line for many.nek
    // names another size leaves its counts null.
    ASSERT_EQ(utimensat(AT_FDCWD, (work / "tree/loose.nek").c_str(), nullptr, 0), 0);
    std::string earlier = ReadFileBytes(work / "run.jsonl");
    const std::string size =
        "\"input_bytes\":" + LineOf(first, "tree/many.nek").at("input_bytes").dump();
    earlier.replace(earlier.find(size), size.size(), "\"input_bytes\":1");
    WriteFileBytes(work / "run.jsonl", earlier);
    ASSERT_EQ(RunConverterProgram(work.path(), WithUpdate(arguments)).exitStatus, 1);
    const std::vector<Json> log = ReadLog(work / "run.jsonl");
    ASSERT_EQ(log.size(), first.size());
    EXPECT_EQ(LineOf(log, "tree/loose.nek").at("status"), "written");
    EXPECT_EQ(LineOf(log, "tree/loose.nek").at("unplaced"), 1);
    const Json& many = LineOf(log, "tree/many.nek");
    EXPECT_EQ(many.at("status"), "up to date");
    for (const char* key : kCountKeys) EXPECT_TRUE(many.at(key).is_null()) << key;
    EXPECT_EQ(log.back().at("places"), 3 + 1);
  }
}

// An earlier log of which no line is a log line is said and replaced; one
// in which some are keeps what those say.
TEST(LoggedRun, EarlierLogOfGarbageIsSaidAndOneInPartKeepsItsGoodLines) {
  TemporaryDirectory work;
  WriteRerunTree(work);
  ASSERT_EQ(RunConverterProgram(work.path(), kRerunArguments).exitStatus, 1);
  const std::string good = ReadFileBytes(work / "run.jsonl");
  const std::vector<Json> first = ReadLog(work / "run.jsonl");
  const struct {
    const char* what;
    std::string earlier;
    bool kept;
    std::string standardError;
  } kCases[] = {
      {"garbage", std::string("\x7f" "ELF\x02\x01\x01\n\0\0\0{{{\n", 16), false,
       "nek2travix: run.jsonl: earlier log not read (no line of it is a log line)\n"},
      {"garbage around its lines", "garbage\n" + good + std::string(1 << 16, '[') + "\n", true,
       ""},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    WriteFileBytes(work / "run.jsonl", row.earlier);
    const ProgramResult result = RunConverterProgram(work.path(), WithUpdate(kRerunArguments));
    EXPECT_EQ(result.exitStatus, 1);
    const std::vector<std::string> said = Lines(result.standardError);
    EXPECT_EQ(said.front() + "\n" == row.standardError, !row.standardError.empty())
        << result.standardError;
    const std::vector<Json> log = ReadLog(work / "run.jsonl");
    ASSERT_EQ(log.size(), first.size());
    EXPECT_EQ(LineOf(log, "tree/many.nek").at("status"), "up to date");
    EXPECT_EQ(LineOf(log, "tree/many.nek").at("places"), row.kept ? Json(40) : Json());
    EXPECT_EQ(log.back().at("places"), row.kept ? 40 + 3 + 1 : 0);
  }
}

// -q leaves every warning unsaid: drawings that cannot be placed, UTF-8
// read as Latin-1, a pattern that matches nothing and files that one
// matches only in another case; the failures' console lines and reason
// lines stay. The log lists each file's warnings, and the summary those of
// the patterns, with -q or without.
TEST(LoggedRun, QuietLeavesWarningsUnsaidAndTheLogListsThem) {
  const std::string unplaced = "1 drawing could not be placed";
  const std::string latin1 = "holds UTF-8 text; read as Latin-1 (--encoding=utf-8 reads it as UTF-8)";
  const std::vector<std::string> patternWarnings = {
      "1 file matches '*.nek' only in another case (--ignore-case takes them)",
      "no file matches 'none*.nek'"};
  const std::string failure = "nek2travix: bad.nek:1: first line is not a NEK V4.3 header\n";
  const std::string unclosed =
      "nek2travix: u.nek:5: place section opened in line 2 not closed before the end of the file\n";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"-q"}, {"-j", "4"}, {"-q", "-j", "4"}}) {
    std::string trace;
    for (const std::string& option : options) trace += option + " ";
    SCOPED_TRACE(trace);
    TemporaryDirectory work;
    WriteFileBytes(work / "a.nek", kLooseArcNet);
    WriteFileBytes(work / "bad.nek", "no net\n");
    // Its warning comes before its failure.
    WriteFileBytes(work / "u.nek", kNetHeader + "P {1\nx \"B\xc3\xa4r\" 0 1 0 [0] 0\n}\n");
    WriteFileBytes(work / "UP.NEK", kNetHeader);
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--svg", "--log=run.jsonl", "*.nek", "none*.nek"});
    const ProgramResult result = RunConverterProgram(work.path(), arguments);
    const bool quiet = !options.empty() && options[0] == "-q";
    EXPECT_EQ(result.exitStatus, 1);
    const std::string said =
        quiet ? failure + unclosed
              : "nek2travix: " + patternWarnings[0] + "\nnek2travix: " + patternWarnings[1] +
                    "\nnek2travix: a.nek: " + unplaced + "\n" + failure + "nek2travix: u.nek: " +
                    latin1 + "\n" + unclosed;
    EXPECT_EQ(result.standardError, said);
    EXPECT_EQ(result.standardOutput,
              std::string(quiet ? "" : "'a.nek' -> 'a.nek.tvnek'\n") +
                  "'bad.nek' No V4.3 nek file!\n'u.nek' error in line 5.\n");
    const std::vector<Json> log = ReadLog(work / "run.jsonl");
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].at("warnings"), Json({unplaced}));
    EXPECT_EQ(log[1].at("warnings"), Json::array());
    EXPECT_EQ(log[2].at("warnings"), Json({latin1}));
    EXPECT_EQ(log[3].at("warnings"), Json(patternWarnings));
  }
}

// The log gives the system's reason for a file that cannot be opened and
// for a document that cannot be written, as standard error does in its
// own words; run as a user without special rights, so that file modes
// bind.
TEST(LoggedRun, ReasonOfEveryFailureIsInTheLog) {
  TemporaryDirectory work;
  ASSERT_EQ(chmod(work.path().c_str(), 0777), 0);
  for (const char* directory : {"sealed", "dir.nek", "x.nek.tvnek"})
    ASSERT_EQ(mkdir((work / directory).c_str(), 0777), 0) << directory;
  for (const char* name : {"locked.nek", "sealed/b.nek", "x.nek"})
    WriteFileBytes(work / name, kNetHeader);
  ASSERT_EQ(chmod((work / "locked.nek").c_str(), 0), 0);
  ASSERT_EQ(chmod((work / "sealed").c_str(), 0555), 0);
  // The log is made by the user the converter runs as.
  const ProgramResult result = RunConverterUnprivileged(
      work.path(), {"--log=run.jsonl", "locked.nek", "dir.nek", "sealed/b.nek", "x.nek"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput,
            "'b.nek' Unable to write 'b.nek.tvnek'!\n'x.nek' Unable to write 'x.nek.tvnek'!\n");
  EXPECT_NE(result.standardError.find("can't open file 'locked.nek' (error 13: Permission denied)"),
            std::string::npos)
      << result.standardError;
  const std::vector<Json> log = ReadLog(work / "run.jsonl");
  ASSERT_EQ(log.size(), 5u);
  const char* const kReasons[] = {"Permission denied", "Is a directory", "Permission denied",
                                  "Is a directory"};
  for (size_t i = 0; i < std::size(kReasons); ++i) {
    SCOPED_TRACE(log[i].dump());
    EXPECT_EQ(log[i].at("status"), "failed");
    EXPECT_EQ(log[i].at("reason"), kReasons[i]);
    EXPECT_TRUE(log[i].at("line").is_null());
  }
}
