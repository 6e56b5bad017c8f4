// Converting with -j in worker processes and printing with -q: a run with
// either prints, writes and exits as a run without it would (-q leaving out
// only the lines of the files that were written), and a signal to a run
// with workers leaves neither a worker nor a temporary file behind.
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

void CopyNets(const std::string& fromDirectory, const std::string& toDirectory) {
  ASSERT_EQ(mkdir(toDirectory.c_str(), 0755), 0) << toDirectory;
  for (const std::string& name : ListDirectory(fromDirectory)) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".nek") == 0)
      WriteFileBytes(toDirectory + "/" + name, ReadFileBytes(fromDirectory + "/" + name));
  }
}

// Every file below root, by its path under root, with its bytes.
void CollectFiles(const std::string& root, const std::string& under,
                  std::map<std::string, std::string>& files) {
  for (const std::string& name : ListDirectory(root + "/" + under)) {
    const std::string path = under.empty() ? name : under + "/" + name;
    struct stat status;
    ASSERT_EQ(lstat((root + "/" + path).c_str(), &status), 0) << path;
    if (S_ISDIR(status.st_mode)) {
      CollectFiles(root, path, files);
    } else {
      files[path] = ReadFileBytes(root + "/" + path);
    }
  }
}

struct TreeRun {
  ProgramResult result;
  std::map<std::string, std::string> files;
};

// A fresh tree of the end-to-end cases, the examples and the failure
// examples, the cases twice so that workers end out of order, with a
// directory in the place of one output; converted with arguments, which
// also name a file that is missing and a directory. setup, when given, runs
// in a shell before the converter.
TreeRun ConvertMixedTree(const std::vector<std::string>& options,
                         const std::string& setup = "") {
  TemporaryDirectory work;
  const std::string tree = work / "tree";
  EXPECT_EQ(mkdir(tree.c_str(), 0755), 0);
  CopyNets(NEK2TRAVIX_CASES, tree + "/cases");
  CopyNets(NEK2TRAVIX_CASES, tree + "/cases/again");
  CopyNets(NEK2TRAVIX_EXAMPLES, tree + "/examples");
  CopyNets(std::string(NEK2TRAVIX_EXAMPLES) + "/failures", tree + "/failures");
  EXPECT_EQ(mkdir((tree + "/failures/unwritable.nek.tvnek").c_str(), 0755), 0);
  std::vector<std::string> arguments = options;
  for (const char* argument :
       {"tree/*.nek", "missing.nek", "tree/examples", "tree/examples/minimal.nek"})
    arguments.push_back(argument);
  TreeRun run;
  run.result = setup.empty() ? RunConverterProgram(work.path(), arguments)
                             : RunConverterAfterShell(work.path(), setup, arguments);
  CollectFiles(work.path(), "", run.files);
  return run;
}

void ExpectSameRun(const TreeRun& run, const TreeRun& expected) {
  EXPECT_EQ(run.result.exitStatus, expected.result.exitStatus);
  EXPECT_EQ(run.result.standardOutput, expected.result.standardOutput);
  EXPECT_EQ(run.result.standardError, expected.result.standardError);
  EXPECT_EQ(run.files.size(), expected.files.size());
  for (const auto& [path, bytes] : expected.files) {
    const auto found = run.files.find(path);
    ASSERT_NE(found, run.files.end()) << path;
    EXPECT_EQ(found->second, bytes) << path;
  }
}

const TreeRun& RunWithoutOptions() {
  static const TreeRun run = ConvertMixedTree({});
  return run;
}

TEST(Jobs, TheMixedTreeHoldsSuccessesAndEveryKindOfFailure) {
  const TreeRun& run = RunWithoutOptions();
  EXPECT_EQ(run.result.exitStatus, 1);
  for (const char* line :
       {"'minimal.nek' -> 'minimal.nek.tvnek'\n", "'not_v43.nek' No V4.3 nek file!\n",
        "'error_in_line.nek' error in line 14.\n",
        "'unwritable.nek' Unable to write 'unwritable.nek.tvnek'!\n"})
    EXPECT_NE(run.result.standardOutput.find(line), std::string::npos) << line;
  for (const char* line :
       {"missing.nek not found\n", "tree/examples not found\n",
        "nek2travix: tree/failures/not_v43.nek:1: first line is not a NEK V4.3 header\n",
        "nek2travix: tree/failures/error_in_line.nek:14: arc graphics line does not match\n",
        "nek2travix: tree/cases/again/unclosed_arc.nek:9: arc section opened in line 6 not "
        "closed before the end of the file\n"})
    EXPECT_NE(run.result.standardError.find(line), std::string::npos) << line;
  EXPECT_EQ(run.files.count("tree/examples/workshop.nek.tvnek"), 1u);
}

TEST(Jobs, WorkersPrintWriteAndExitAsOneProcessDoes) {
  static const std::vector<std::string> kOptions[] = {
      {"-j", "2"}, {"-j", "4"}, {"-j", "0"}, {"--jobs=3"}, {"-j", "1"}, {"-j", "500"},
  };
  for (const std::vector<std::string>& options : kOptions) {
    SCOPED_TRACE(options[0] + (options.size() > 1 ? " " + options[1] : ""));
    ExpectSameRun(ConvertMixedTree(options), RunWithoutOptions());
  }
}

TEST(Jobs, StandardErrorAndOutputInOneLogComeInTheOrderOfOneProcess) {
  const TreeRun alone = ConvertMixedTree({}, "exec 2>&1");
  EXPECT_NE(alone.result.standardOutput.find("missing.nek not found\n"), std::string::npos);
  EXPECT_NE(alone.result.standardOutput.find(
                "nek2travix: tree/failures/error_in_line.nek:14: arc graphics line does not "
                "match\n'error_in_line.nek' error in line 14.\n"),
            std::string::npos);
  ExpectSameRun(ConvertMixedTree({"-j", "4"}, "exec 2>&1"), alone);
}

// Workers keep nothing of a file's text in files of their own, which the
// size limit would bind too: every document fails as in one process.
TEST(Jobs, FileSizeLimitFailsTheSameFilesWithWorkers) {
  std::vector<ProgramResult> results;
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j", "2"}}) {
    TemporaryDirectory work;
    std::vector<std::string> arguments = options;
    for (const char* name : {"a.nek", "b.nek", "c.nek"}) {
      WriteFileBytes(work / name, ManyPlacesNet(20));
      arguments.push_back(name);
    }
    // A pipe, which the limit does not bind, takes both streams.
    results.push_back(RunConverterAfterShell(
        work.path(), "(ulimit -f 0; exec \"$0\" \"$@\") 2>&1 | cat; exit", arguments));
  }
  EXPECT_NE(results[0].standardOutput.find("nek2travix: c.nek.tvnek: File too large\n"
                                           "'c.nek' Unable to write 'c.nek.tvnek'!\n"),
            std::string::npos)
      << results[0].standardOutput;
  EXPECT_EQ(results[1].standardOutput, results[0].standardOutput);
}

// When no worker process can be started, the run converts the files
// itself, one after another.
TEST(Jobs, RunWithoutWorkersConvertsTheFilesItself) {
  // A user of its own: the limit counts every process of the user, and
  // other tests run processes as nobody at the same time.
  const std::string asAnotherUser =
      geteuid() == 0 ? "/usr/bin/setpriv --reuid=64999 --regid=64999 --clear-groups " : "";
  const std::string run = asAnotherUser + "\"$0\" \"$@\"";
  const TreeRun alone = ConvertMixedTree({}, "chmod -R a+rwX .; exec " + run);
  // The leak checker of a sanitized build needs a process of its own at the
  // end, which the limit refuses as well.
  const TreeRun limited = ConvertMixedTree(
      {"-j", "4"},
      "chmod -R a+rwX .; export ASAN_OPTIONS=detect_leaks=0; exec /usr/bin/prlimit --nproc=1 " +
          run);
  EXPECT_NE(alone.result.standardOutput.find("'minimal.nek' -> 'minimal.nek.tvnek'\n"),
            std::string::npos);
  ExpectSameRun(limited, alone);
}

std::string WithoutWrittenLines(const std::string& output) {
  std::istringstream lines(output);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.find("' -> '") == std::string::npos) kept += line + "\n";
  return kept;
}

TEST(Quiet, OnlyTheLinesOfFilesThatFailedArePrinted) {
  TreeRun expected = RunWithoutOptions();
  expected.result.standardOutput = WithoutWrittenLines(expected.result.standardOutput);
  EXPECT_NE(expected.result.standardOutput, "");
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-q"}, {"--quiet"}, {"-q", "-j", "3"}, {"-j", "0", "-q"}}) {
    SCOPED_TRACE(options[0]);
    ExpectSameRun(ConvertMixedTree(options), expected);
  }
}

TEST(Quiet, RunOfGoodFilesPrintsNothing) {
  TemporaryDirectory work;
  for (const char* name : {"a.nek", "b.nek", "c.nek"}) WriteFileBytes(work / name, kNetHeader);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-q", "*.nek"}, {"-q", "-j", "2", "*.nek"}}) {
    const ProgramResult result = RunConverterProgram(work.path(), arguments);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "");
    EXPECT_TRUE(FileExists(work / "c.nek.tvnek"));
  }
}

const std::string& LargeNet() {
  static const std::string net = ManyPlacesNet(20000);
  return net;
}

const std::vector<std::string> kLargeNets = {"a.nek", "b.nek", "c.nek", "d.nek"};

// Starts a run with jobs workers over the large nets, written into work,
// and waits until one of their documents is being written.
std::unique_ptr<ProgramProcess> StartWritingLargeNets(const TemporaryDirectory& work,
                                                      const char* jobs) {
  std::vector<std::string> arguments = {"-j", jobs};
  for (const std::string& name : kLargeNets) {
    WriteFileBytes(work / name, LargeNet());
    arguments.push_back(name);
  }
  std::unique_ptr<ProgramProcess> run = StartConverter(work.path(), arguments);
  EXPECT_TRUE(WaitForDocumentBeingWritten(work.path(), *run)) << "no document was begun";
  return run;
}

TEST(Jobs, SignalEndsEveryWorkerAndLeavesNoTemporaryFile) {
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signalNumber));
    TemporaryDirectory work;
    const std::unique_ptr<ProgramProcess> run = StartWritingLargeNets(work, "4");
    const pid_t group = run->pid();
    ASSERT_EQ(kill(run->pid(), signalNumber), 0);
    EXPECT_EQ(run->Finish().exitStatus, 128 + signalNumber);
    errno = 0;
    EXPECT_EQ(kill(-group, 0), -1) << "a worker outlived the run";
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(HoldsTemporaryFile(work.path()));
  }
}

// A net whose document takes long enough to write that a run is seen
// writing it: some 40 ms here, where the wait looks every millisecond.
const std::string& MediumNet() {
  static const std::string net = ManyPlacesNet(2000);
  return net;
}

// A hang-up that the run was started with ignored, as nohup starts it,
// stays ignored by this process and by its workers: the hang-up sent to
// all of them while a document is being written ends none.
TEST(Jobs, SignalIgnoredFromTheStartStaysIgnored) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j", "2"}}) {
    SCOPED_TRACE(options.empty() ? "in one process" : "with -j 2");
    TemporaryDirectory work;
    for (const std::string& name : kLargeNets) WriteFileBytes(work / name, MediumNet());
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), kLargeNets.begin(), kLargeNets.end());
    const std::unique_ptr<ProgramProcess> run =
        StartConverterAfterShell(work.path(), "trap '' HUP", arguments);
    ASSERT_TRUE(WaitForDocumentBeingWritten(work.path(), *run));
    ASSERT_EQ(kill(-run->pid(), SIGHUP), 0);
    const ProgramResult result = run->Finish();
    EXPECT_EQ(result.exitStatus, 0);
    std::string lines;
    for (const std::string& name : kLargeNets) lines += "'" + name + "' -> '" + name + ".tvnek'\n";
    EXPECT_EQ(result.standardOutput, lines);
    EXPECT_EQ(result.standardError, "");
  }
}

// Converts the files first, which must be quick, and then the large nets
// in work with -j 2, kills one of the two workers once a large net's
// document is being written, and waits for the end of the run.
ProgramResult RunKillingAWorker(const TemporaryDirectory& work,
                                const std::vector<std::string>& first, Console console) {
  for (const std::string& name : kLargeNets) WriteFileBytes(work / name, LargeNet());
  std::vector<std::string> arguments = {"-j", "2"};
  arguments.insert(arguments.end(), first.begin(), first.end());
  arguments.insert(arguments.end(), kLargeNets.begin(), kLargeNets.end());
  const std::unique_ptr<ProgramProcess> run = StartConverter(work.path(), arguments, console);
  // Once the documents of the first files are written, a document being
  // written is a large net's, and both workers have started.
  const auto firstWritten = [&work, &first] {
    return std::all_of(first.begin(), first.end(), [&work](const std::string& name) {
      return FileExists(work / (name + ".tvnek"));
    });
  };
  if (!WaitWhileRunning(*run, firstWritten) || !WaitForDocumentBeingWritten(work.path(), *run)) {
    ADD_FAILURE() << "no large net's document was begun";
    return run->Finish();
  }
  const std::vector<pid_t> workers = ChildrenOf(run->pid());
  EXPECT_EQ(workers.size(), 2u);
  if (!workers.empty()) {
    EXPECT_EQ(kill(workers[0], SIGKILL), 0);
  }
  return run->Finish();
}

// A worker that dies while converting costs its file alone: the run says
// so on standard error, converts the other files in a new worker and exits
// with 1.
TEST(Jobs, WorkerThatDiesFailsItsFileAndTheRunGoesOn) {
  TemporaryDirectory work;
  const ProgramResult result = RunKillingAWorker(work, {}, Console::kCaptured);

  EXPECT_EQ(result.exitStatus, 1);
  const std::string ended = " ended by signal 9 (Killed)\n";
  ASSERT_GT(result.standardError.size(), ended.size()) << result.standardError;
  EXPECT_EQ(result.standardError.rfind("nek2travix: the conversion of ", 0), 0u)
      << result.standardError;
  EXPECT_EQ(result.standardError.substr(result.standardError.size() - ended.size()), ended);
  std::string lines;
  for (const std::string& name : kLargeNets) {
    const std::string line = "'" + name + "' -> '" + name + ".tvnek'\n";
    if (result.standardError.find(" " + name + " ended") == std::string::npos) lines += line;
  }
  EXPECT_EQ(result.standardOutput, lines);
}

// The console pipe fails once the small net's line is printed into it; a
// worker started after that, in the place of one that died, still
// converts its files, since the pipe's failure is this process's alone.
TEST(Jobs, WorkerStartedAfterTheConsoleFailedConvertsItsFiles) {
  TemporaryDirectory work;
  WriteFileBytes(work / "small.nek", kNetHeader);
  const ProgramResult result = RunKillingAWorker(work, {"small.nek"}, Console::kClosedPipe);

  EXPECT_EQ(result.exitStatus, 1);
  const std::vector<std::string> errors = Lines(result.standardError);
  ASSERT_EQ(errors.size(), 2u) << result.standardError;
  EXPECT_EQ(errors[0].rfind("nek2travix: the conversion of ", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1], "nek2travix: the console lines could not be written");
  std::vector<std::string> expected = {"small.nek", "small.nek.tvnek"};
  for (const std::string& name : kLargeNets) {
    expected.push_back(name);
    if (errors[0].find(" " + name + " ended") == std::string::npos)
      expected.push_back(name + ".tvnek");
  }
  // The document the worker was writing when it was killed had no name.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListDirectory(work.path()), expected);
}

// A closed standard descriptor is taken by no worker's socket: every
// document a run in one process writes is written, and what stays open
// shows the same lines.
TEST(Jobs, ClosedStandardDescriptorsChangeNothingOfWhatIsWritten) {
  static const char* const kSetups[] = {"exec >&-", "exec 2>&-", "exec <&- >&- 2>&-"};
  const std::vector<std::string> names = {"a.nek", "b.nek", "c.nek", "d.nek", "e.nek", "f.nek"};
  for (const char* setup : kSetups) {
    SCOPED_TRACE(setup);
    std::vector<ProgramResult> results;
    std::vector<std::vector<std::string>> trees;
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j", "2"}}) {
      TemporaryDirectory work;
      for (const std::string& name : names) WriteFileBytes(work / name, kNetHeader);
      std::vector<std::string> arguments = options;
      arguments.insert(arguments.end(), names.begin(), names.end());
      arguments.push_back("missing.nek");
      results.push_back(RunConverterAfterShell(work.path(), setup, arguments));
      trees.push_back(ListDirectory(work.path()));
    }
    EXPECT_EQ(trees[0].size(), 2 * names.size());
    EXPECT_EQ(trees[1], trees[0]);
    EXPECT_EQ(results[1].exitStatus, results[0].exitStatus);
    EXPECT_EQ(results[0].exitStatus, 1);
    EXPECT_EQ(results[1].standardOutput, results[0].standardOutput);
    EXPECT_EQ(results[1].standardError, results[0].standardError);
  }
}

// A file that is the output of an earlier one, whose output is an earlier
// one, or that was named before, waits for that file, as in one process.
TEST(Jobs, FileTiedByNameToAnEarlierOneWaitsForIt) {
  static const std::vector<std::string> kBatches[] = {
      {"a.nek", "a.nek.tvnek"},
      {"a.nek.tvnek", "a.nek"},
      {"a.nek", "b.nek", "a.nek", "a.nek.tvnek", "c.nek"},
  };
  for (const std::vector<std::string>& batch : kBatches) {
    SCOPED_TRACE(batch[0] + " " + batch[1]);
    std::vector<ProgramResult> results;
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j", "3"}}) {
      TemporaryDirectory work;
      // Long enough to be converting still when the next file starts.
      for (const char* name : {"a.nek", "b.nek", "c.nek"})
        WriteFileBytes(work / name, ManyPlacesNet(3000));
      std::vector<std::string> arguments = options;
      arguments.insert(arguments.end(), batch.begin(), batch.end());
      results.push_back(RunConverterProgram(work.path(), arguments));
    }
    EXPECT_EQ(results[1].exitStatus, results[0].exitStatus);
    EXPECT_EQ(results[1].standardOutput, results[0].standardOutput);
    EXPECT_EQ(results[1].standardError, results[0].standardError);
  }
}

// Ended by a signal, the run prints the lines of every file that had
// ended, in order, and of no other.
TEST(Jobs, EndingSignalPrintsTheLinesOfEveryFileThatHadEnded) {
  TemporaryDirectory work;
  const std::vector<std::string> names = WriteSmallThenLargeNets(work);
  std::vector<std::string> arguments = {"-j", "4"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  ProgramResult result;
  ASSERT_TRUE(TerminateWhileLargeNetWritten(work, arguments, result));

  EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
  std::string lines;
  for (const std::string& name : names)
    if (FileExists(work / (name + ".tvnek"))) lines += "'" + name + "' -> '" + name + ".tvnek'\n";
  EXPECT_NE(lines, "");
  EXPECT_EQ(result.standardOutput, lines);
  EXPECT_FALSE(HoldsTemporaryFile(work.path()));
}

// A worker that cannot act on the signal, held by a tracer as a debugger
// holds it, is killed after a moment: the run still ends by the signal.
TEST(Jobs, WorkerHeldByATracerDoesNotHoldUpTheEnd) {
  TemporaryDirectory work;
  const std::unique_ptr<ProgramProcess> run = StartWritingLargeNets(work, "2");
  const std::vector<pid_t> workers = ChildrenOf(run->pid());
  ASSERT_FALSE(workers.empty());
  const pid_t held = workers[0];
  ASSERT_EQ(ptrace(PTRACE_SEIZE, held, nullptr, nullptr), 0) << strerror(errno);
  ASSERT_EQ(ptrace(PTRACE_INTERRUPT, held, nullptr, nullptr), 0) << strerror(errno);
  int status = 0;
  ASSERT_EQ(waitpid(held, &status, __WALL), held);
  ASSERT_TRUE(WIFSTOPPED(status));

  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(run->pid(), SIGTERM), 0);
  // Each stop of the held worker is left as it is, until it is killed;
  // its parent can reap it only once its tracer has seen it end.
  do {
    ASSERT_EQ(waitpid(held, &status, __WALL), held);
  } while (WIFSTOPPED(status));
  const ProgramResult result = run->Finish();
  const auto took = std::chrono::steady_clock::now() - signalled;

  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(result.exitStatus, 128 + SIGTERM);
  EXPECT_LT(took, std::chrono::seconds(2));
}

// The signals a process has blocked, as /proc shows them; false when it
// shows none, the process being gone.
bool BlockedSignals(pid_t pid, unsigned long long& mask) {
  std::istringstream status(ReadFileBytes("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, 7, "SigBlk:") == 0) {
      mask = std::stoull(line.substr(7), nullptr, 16);
      return true;
    }
  return false;
}

// Looked at again and again while they convert and put documents in
// place, no worker ever has an ending signal blocked.
TEST(Jobs, NoWorkerHasAnEndingSignalBlocked) {
  TemporaryDirectory work;
  std::vector<std::string> arguments = {"-j", "4"};
  for (int i = 0; i < 40; ++i) {
    WriteFileBytes(work / NumberedNetName(i, 2), MediumNet());
    arguments.push_back(NumberedNetName(i, 2));
  }
  const std::unique_ptr<ProgramProcess> run = StartConverter(work.path(), arguments);
  int looks = 0;
  while (run->Running()) {
    for (const pid_t worker : ChildrenOf(run->pid())) {
      unsigned long long mask = 0;
      if (!BlockedSignals(worker, mask)) continue;
#ifdef NEK2TRAVIX_SANITIZED
      // The sanitizers' runtime blocks every signal but the faults while it
      // stops the process for its own checks; the converter never does.
      if ((mask & (1ULL << (SIGUSR1 - 1))) != 0) continue;
#endif
      ++looks;
      for (const int signalNumber : {SIGHUP, SIGINT, SIGTERM})
        ASSERT_EQ(mask & (1ULL << (signalNumber - 1)), 0u)
            << "worker " << worker << " has " << strsignal(signalNumber) << " blocked";
    }
  }
  EXPECT_EQ(run->Finish().exitStatus, 0);
  EXPECT_GT(looks, 0);
}

// Killed itself, the run takes its workers with it.
TEST(Jobs, WorkersDieWithTheRun) {
  TemporaryDirectory work;
  const std::unique_ptr<ProgramProcess> run = StartWritingLargeNets(work, "4");
  const std::vector<pid_t> workers = ChildrenOf(run->pid());
  ASSERT_EQ(workers.size(), 4u);
  ASSERT_EQ(kill(run->pid(), SIGKILL), 0);
  EXPECT_EQ(run->Finish().exitStatus, 128 + SIGKILL);
  const auto gone = [](pid_t pid) {
    const std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    return end == std::string::npos || stat.compare(end + 2, 1, "Z") == 0;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < deadline &&
         !std::all_of(workers.begin(), workers.end(), gone))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (const pid_t worker : workers) EXPECT_TRUE(gone(worker)) << worker;
}

}  // namespace
