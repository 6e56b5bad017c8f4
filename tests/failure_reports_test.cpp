// Runs in which something goes wrong, each as a user meets it: a file past
// the size limit, a FIFO or a missing directory under a pattern, an output
// that would replace an input, a name that is no file, odd command lines;
// signals and SIGKILL during a write, a console pipe nobody reads, a directory the user
// may not read, a path too long to name, memory running out at start-up.
// Each checks the console lines, the lines on standard error, the exit
// status, the files left (never a temporary file) and that an earlier
// document is byte for byte as it was; where files go to worker processes
// (-j), the same again with them.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

const std::string kEarlier = "an earlier document\n";

// A net whose document is some 5 KB long.
const std::string kLongNet = kNetHeader + "P {1\nx \"p\" 0 1 0 [a] 1\n\"" +
                             std::string(4000, 'c') +
                             "\"\nM 0 I 7 N 0 10 20 1 2 0 0\n}\n";

std::string Repeated(const std::string& text, size_t count) {
  std::string repeated;
  for (size_t i = 0; i < count; ++i) repeated += text;
  return repeated;
}

std::string Converted(const std::string& name) {
  return "'" + name + "' -> '" + name + ".tvnek'\n";
}

std::string Unwritten(const std::string& name) {
  return "'" + name + "' Unable to write '" + name + ".tvnek'!\n";
}

// Every case starts from this tree: two nets, a net with a long document
// and an earlier document of it, and a file that is no net.
const std::vector<std::string> kTree = {"a.nek", "b.nek", "long.nek", "long.nek.tvnek",
                                        "notes.txt"};

void MakeTree(const TemporaryDirectory& work) {
  WriteFileBytes(work / "a.nek", kNetHeader);
  WriteFileBytes(work / "b.nek", kNetHeader);
  WriteFileBytes(work / "long.nek", kLongNet);
  WriteFileBytes(work / "long.nek.tvnek", kEarlier);
  WriteFileBytes(work / "notes.txt", "notes\n");
}

struct FailureCase {
  const char* what;
  // Shell commands run in the tree before the converter, in the same
  // process, so that a limit set there binds the converter.
  std::string setup;
  std::vector<std::string> arguments;
  int exitStatus;
  std::string standardOutput;
  std::vector<std::string> errorLines;
  // The files in the tree afterwards besides kTree.
  std::vector<std::string> added;
  // Files that must hold these bytes afterwards, as they did before.
  std::vector<std::pair<std::string, std::string>> unchanged;
};

// Runs the case's arguments after options and checks all it expects.
void ExpectSaid(const FailureCase& row, const std::vector<std::string>& options) {
  TemporaryDirectory work;
  MakeTree(work);
  std::vector<std::string> arguments = options;
  arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());

  const ProgramResult result = RunConverterAfterShell(work.path(), row.setup, arguments);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, row.exitStatus);
  EXPECT_EQ(result.standardOutput, row.standardOutput);
  EXPECT_EQ(Lines(result.standardError), row.errorLines);
  std::vector<std::string> expected = kTree;
  expected.insert(expected.end(), row.added.begin(), row.added.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListTree(work.path()), expected);
  for (const auto& [name, bytes] : row.unchanged)
    EXPECT_EQ(ReadFileBytes(work / name), bytes) << name;
}

TEST(FailureReports, EachFailureIsSaidAndNothingIsLeftBehind) {
  const std::string longName(250, 'n');
  const std::string deep = Repeated("d/", 40);
  std::vector<std::string> deepTree = {deep + "x.nek", deep + "x.nek.tvnek"};
  for (std::string path = "d/"; path.size() <= deep.size(); path += "d/")
    deepTree.push_back(path);
  const FailureCase kCases[] = {
      {"a file past the size limit fails alone", "ulimit -f 1", {"long.nek", "a.nek"}, 1,
       Unwritten("long.nek") + Converted("a.nek"),
       {"nek2travix: long.nek.tvnek: File too large"}, {"a.nek.tvnek"},
       {{"long.nek.tvnek", kEarlier}}},
      {"an output name longer than a name may be", "cp a.nek " + longName + ".nek",
       {longName + ".nek"}, 1, Unwritten(longName + ".nek"),
       {"nek2travix: " + longName + ".nek.tvnek: File name too long"},
       {longName + ".nek"}, {}},
      {"a FIFO under a pattern is no match",
       "mkdir -p t/sub && mkfifo t/sub/p.nek && cp a.nek t/x.nek", {"t/*.nek"}, 0,
       Converted("x.nek"), {}, {"t/", "t/sub/", "t/sub/p.nek", "t/x.nek", "t/x.nek.tvnek"},
       {}},
      {"a pattern's missing directory", "", {"nosuch/*.nek", "a.nek"}, 1, Converted("a.nek"),
       {"nek2travix: nosuch: No such file or directory"}, {"a.nek.tvnek"}, {}},
      {"a pattern's directory that is a file", "", {"a.nek/*"}, 1, "",
       {"nek2travix: a.nek: Not a directory"}, {}, {}},
      {"a pattern that matches nothing", "", {"*.zz", "a.nek"}, 0, Converted("a.nek"),
       {"nek2travix: no file matches '*.zz'"}, {"a.nek.tvnek"}, {}},
      {"a pattern that matches nothing keeps a failure", "", {"*.zz", "notes.txt"}, 1,
       "'notes.txt' No V4.3 nek file!\n",
       {"nek2travix: no file matches '*.zz'",
        "nek2travix: notes.txt:1: first line is not a NEK V4.3 header"},
       {}, {}},
      {"a tree deeper than the descriptors allow", "mkdir -p " + deep +
       " && cp a.nek " + deep + "x.nek && ulimit -n 12", {"d/*.nek"}, 0, Converted("x.nek"),
       {}, deepTree, {}},
      {"an input that is a link to its own output", "cp a.nek self.tvnek && ln -s self.tvnek self",
       {"self"}, 1, Unwritten("self"), {"nek2travix: self.tvnek: would replace an input file"},
       {"self", "self.tvnek"}, {{"self.tvnek", kNetHeader}}},
      {"an output that is the next input", "cp a.nek net && cp a.nek net.tvnek",
       {"net", "net.tvnek"}, 1, Unwritten("net") + Converted("net.tvnek"),
       {"nek2travix: net.tvnek: would replace an input file"},
       {"net", "net.tvnek", "net.tvnek.tvnek"}, {{"net.tvnek", kNetHeader}}},
      {"an output that is an earlier input under another name", "ln a.nek b.nek.tvnek",
       {"a.nek", "b.nek"}, 1, Converted("a.nek") + Unwritten("b.nek"),
       {"nek2travix: b.nek.tvnek: would replace an input file"},
       {"a.nek.tvnek", "b.nek.tvnek"}, {{"b.nek.tvnek", kNetHeader}}},
      {"an output that is a link to an input is replaced, not the input",
       "ln -s b.nek a.nek.tvnek", {"a.nek", "b.nek"}, 0, Converted("a.nek") + Converted("b.nek"),
       {}, {"a.nek.tvnek", "b.nek.tvnek"}, {{"b.nek", kNetHeader}}},
      {"an empty name", "", {"", "a.nek"}, 1, Converted("a.nek"),
       {"Error: can't open file '' (error 2: No such file or directory)", " not found"},
       {"a.nek.tvnek"}, {}},
      {"a directory", "mkdir dir.nek", {"dir.nek"}, 1, "",
       {"Error: can't open file 'dir.nek' (error 21: Is a directory)", "dir.nek not found"},
       {"dir.nek/"}, {}},
      {"\"--\" after \"--\" is a file", "cp a.nek ./--", {"--", "--"}, 0, Converted("--"), {},
       {"--", "--.tvnek"}, {}},
      {"\"--\" after \"--\" among files", "cp a.nek ./--", {"--", "--", "a.nek", "--"}, 0,
       Converted("--") + Converted("a.nek") + Converted("--"), {},
       {"--", "--.tvnek", "a.nek.tvnek"}, {}},
      {"a missing \"--\"", "", {"--", "a.nek", "--"}, 1, Converted("a.nek"),
       {"Error: can't open file '--' (error 2: No such file or directory)", "-- not found"},
       {"a.nek.tvnek"}, {}},
  };
  for (const FailureCase& row : kCases) {
    SCOPED_TRACE(row.what);
    ExpectSaid(row, {});
    // Worker processes say each failure as a run in one process does; the
    // rows with more than one file go to two workers.
    SCOPED_TRACE("with -j 2");
    ExpectSaid(row, {"-j", "2"});
  }
}

// A net of count places; 10,000 take about a second to convert, a third
// of it writing.
std::string PlaceNet(size_t count) {
  std::string net = kNetHeader;
  for (size_t i = 1; i <= count; ++i) {
    const std::string number = std::to_string(i);
    net += "P {" + number + "\nx \"p" + number + "\" 0 1 0 [a] 1\nM 0 I " + number +
           " N 0 10 20 3 4 0 0\n}\n";
  }
  return net;
}

TEST(FailureReports, SignalDuringAWriteRemovesTheTemporaryFileAndEndsTheRun) {
  const std::string net = PlaceNet(10000);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(std::string("signal ") + std::to_string(signalNumber));
    TemporaryDirectory work;
    WriteFileBytes(work / "big.nek", net);
    WriteFileBytes(work / "big.nek.tvnek", kEarlier);
    WriteFileBytes(work / "z.nek", kNetHeader);
    const std::unique_ptr<ProgramProcess> process =
        StartConverter(work.path(), {"big.nek", "z.nek"});
    ASSERT_TRUE(WaitForDocumentBeingWritten(work.path(), *process));
    ASSERT_EQ(kill(process->pid(), signalNumber), 0);

    const ProgramResult result = process->Finish();
    EXPECT_EQ(result.exitStatus, 128 + signalNumber);
    // The console line was begun, but a line leaves only once it is whole.
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(ListDirectory(work.path()),
              (std::vector<std::string>{"big.nek", "big.nek.tvnek", "z.nek"}));
    EXPECT_EQ(ReadFileBytes(work / "big.nek.tvnek"), kEarlier);
  }
}

// Killed with SIGKILL while it writes a document, a run or a worker of it
// leaves no file: the document has no name until it is complete. The same
// on the file system of the work directory and on a tmpfs.
TEST(FailureReports, KillWhileADocumentIsWrittenLeavesNoFileBehind) {
  static const struct {
    const char* what;
    const char* base;
  } kFileSystems[] = {{"the work directory's file system", nullptr}, {"tmpfs", "/dev/shm"}};
  const std::string net = PlaceNet(3000);
  for (const auto& fileSystem : kFileSystems) {
    for (const bool worker : {false, true}) {
      SCOPED_TRACE(std::string(fileSystem.what) + (worker ? ", a worker of -j 2" : ", the run"));
      const std::unique_ptr<TemporaryDirectory> work =
          fileSystem.base != nullptr ? std::make_unique<TemporaryDirectory>(fileSystem.base)
                                     : std::make_unique<TemporaryDirectory>();
      WriteFileBytes(*work / "big.nek", net);
      WriteFileBytes(*work / "big.nek.tvnek", kEarlier);
      WriteFileBytes(*work / "z.nek", kNetHeader);
      std::vector<std::string> arguments = {"big.nek", "z.nek"};
      if (worker) arguments.insert(arguments.begin(), {"-j", "2"});
      const std::unique_ptr<ProgramProcess> process = StartConverter(work->path(), arguments);
      pid_t writer = 0;
      ASSERT_TRUE(WaitWhileRunning(*process, [&] {
        return (writer = WriterOfUnnamedFile(process->pid(), work->path())) != 0;
      }));
      EXPECT_EQ(writer != process->pid(), worker);
      ASSERT_EQ(kill(writer, SIGKILL), 0);

      const ProgramResult result = process->Finish();
      std::vector<std::string> left = {"big.nek", "big.nek.tvnek", "z.nek"};
      if (worker) {
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput, Converted("z.nek"));
        EXPECT_EQ(result.standardError,
                  "nek2travix: the conversion of big.nek ended by signal 9 (Killed)\n");
        left.push_back("z.nek.tvnek");
      } else {
        EXPECT_EQ(result.exitStatus, 128 + SIGKILL);
        EXPECT_EQ(result.standardOutput, "");
      }
      EXPECT_EQ(ListDirectory(work->path()), left);
      EXPECT_EQ(ReadFileBytes(*work / "big.nek.tvnek"), kEarlier);
    }
  }
}

constexpr int kConsoleFiles = 50;

void ExpectEveryNumberedFileConverted(const TemporaryDirectory& work) {
  for (int i = 0; i < kConsoleFiles; ++i) {
    EXPECT_EQ(XmlWellFormednessError(ReadFileBytes(work / (NumberedNetName(i, 2) + ".tvnek"))),
              "")
        << NumberedNetName(i, 2);
  }
  EXPECT_FALSE(HoldsTemporaryFile(work.path()));
}

TEST(FailureReports, ConsolePipeNobodyReadsStillConvertsEveryFile) {
  // Workers write into memory, and this process prints their lines.
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j", "3"}}) {
    SCOPED_TRACE(options.empty() ? "in one process" : "with -j 3");
    std::vector<std::string> arguments = options;
    arguments.push_back("f*.nek");
    TemporaryDirectory work;
    for (int i = 0; i < kConsoleFiles; ++i) WriteFileBytes(work / NumberedNetName(i, 2), kNetHeader);
    const ProgramResult result =
        StartConverter(work.path(), arguments, Console::kClosedPipe)->Finish();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, "nek2travix: the console lines could not be written\n");
    ExpectEveryNumberedFileConverted(work);

    // As a user pipes the lines into a reader that leaves after the first;
    // the run may end before the reader does, so its status is 0 or 1.
    TemporaryDirectory piped;
    TemporaryDirectory capture;
    for (int i = 0; i < kConsoleFiles; ++i) WriteFileBytes(piped / NumberedNetName(i, 2), kNetHeader);
    std::string command = "cd '" + piped.path() + "' && { '" + NEK2TRAVIX_BINARY + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " 2>'" + capture / "err" + "'; echo $? >'" + capture / "status" +
               "'; } | head -1 >'" + capture / "out" + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string status = ReadFileBytes(capture / "status");
    EXPECT_EQ(ReadFileBytes(capture / "out"), Converted(NumberedNetName(0, 2)));
    EXPECT_TRUE(status == "0\n" || status == "1\n") << status;
    EXPECT_EQ(ReadFileBytes(capture / "err"),
              status == "1\n" ? "nek2travix: the console lines could not be written\n" : "");
    ExpectEveryNumberedFileConverted(piped);
  }
}

// The document of net converted from a regular file of that name.
std::string DocumentFromRegularFile(const std::string& name, const std::string& net) {
  TemporaryDirectory work;
  WriteFileBytes(work / name, net);
  EXPECT_EQ(RunConverterProgram(work.path(), {name}).exitStatus, 0);
  return ReadFileBytes(work / (name + ".tvnek"));
}

TEST(FailureReports, FifoOrPipeNamedAsAnInputIsReadWithoutComplaint) {
  const std::string net = PlaceNet(3);
  const std::string expected = DocumentFromRegularFile("in.nek", net);
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link to the standard input, a pipe");
    TemporaryDirectory work;
    if (fifo) {
      ASSERT_EQ(mkfifo((work / "in.nek").c_str(), 0644), 0);
    } else {
      ASSERT_EQ(symlink("/dev/stdin", (work / "in.nek").c_str()), 0);
    }
    // What the library said of the pipe is dropped, and nothing of it
    // comes out with the lines of the missing file after it.
    const std::unique_ptr<ProgramProcess> process =
        StartConverter(work.path(), {"in.nek", "missing.nek"}, Console::kCaptured, !fifo);
    if (fifo) {
      std::thread writer(WriteIntoFifo, work / "in.nek", net);
      writer.join();
    } else {
      process->FeedInput(net);
    }
    const ProgramResult result = process->Finish(60);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, Converted("in.nek"));
    EXPECT_EQ(result.standardError,
              "Error: can't open file 'missing.nek' (error 2: No such file or directory)\n"
              "missing.nek not found\n");
    EXPECT_EQ(ReadFileBytes(work / "in.nek.tvnek"), expected);
    EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"in.nek", "in.nek.tvnek"}));
  }
}

TEST(FailureReports, DirectoriesThePatternMayNotReadAreEachReported) {
  // The lines come from the expansion, before any file is handed to a
  // worker.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"t/*.nek"}, {"-j", "2", "t/*.nek"}}) {
    SCOPED_TRACE(arguments[0]);
    TemporaryDirectory work;
    ASSERT_EQ(chmod(work.path().c_str(), 0777), 0);
    for (const char* directory : {"t", "t/locked", "t/unsearchable", "t/open"}) {
      ASSERT_EQ(mkdir((work / directory).c_str(), 0755), 0) << directory;
      ASSERT_EQ(chmod((work / directory).c_str(), 0777), 0) << directory;
    }
    for (const char* file : {"t/a.nek", "t/locked/l.nek", "t/unsearchable/u.nek", "t/open/o.nek"})
      WriteFileBytes(work / file, kNetHeader);
    ASSERT_EQ(chmod((work / "t/locked").c_str(), 0), 0);
    ASSERT_EQ(chmod((work / "t/unsearchable").c_str(), 0444), 0);

    const ProgramResult result = RunConverterUnprivileged(work.path(), arguments);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, Converted("o.nek") + Converted("a.nek"));
    EXPECT_EQ(Lines(result.standardError),
              (std::vector<std::string>{"nek2travix: t/locked: Permission denied",
                                        "nek2travix: t/unsearchable: Permission denied"}));
    ASSERT_EQ(chmod((work / "t/locked").c_str(), 0755), 0);
    ASSERT_EQ(chmod((work / "t/unsearchable").c_str(), 0755), 0);
    EXPECT_EQ(ListTree(work / "t"),
              (std::vector<std::string>{"a.nek", "a.nek.tvnek", "locked/", "locked/l.nek",
                                        "open/", "open/o.nek", "open/o.nek.tvnek",
                                        "unsearchable/", "unsearchable/u.nek"}));
  }
}

// The names in the directory at the end of the chain of subdirectories
// below root, reached through descriptors since its path is too long.
std::vector<std::string> ListDeepDirectory(const std::string& root,
                                           const std::vector<std::string>& chain) {
  int directory = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  for (const std::string& name : chain) {
    const int next = openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(directory);
    directory = next;
  }
  return ListOpenDirectory(directory);
}

TEST(FailureReports, DirectoryWhosePathIsTooLongIsReported) {
  TemporaryDirectory work;
  const std::string component(200, 'n');
  // The chain of directories below the work directory, made through
  // descriptors; the first path that reaches the system's limit, and the
  // one above it.
  std::vector<std::string> chain = {"long"};
  std::string tooLong = "long";
  std::string withinLimit;
  int directory = open(work.path().c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 0; level < 25; ++level) {
    ASSERT_EQ(mkdirat(directory, chain.back().c_str(), 0755), 0);
    const int next = openat(directory, chain.back().c_str(), O_RDONLY | O_DIRECTORY);
    close(directory);
    directory = next;
    chain.push_back(component);
    if (tooLong.size() < PATH_MAX) {
      withinLimit = tooLong;
      tooLong += "/" + component;
    }
  }
  const int deepNet = openat(directory, "y.nek", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(write(deepNet, kNetHeader.data(), kNetHeader.size()),
            static_cast<ssize_t>(kNetHeader.size()));
  close(deepNet);
  close(directory);
  chain.pop_back();
  WriteFileBytes(work / (withinLimit + "/x.nek"), kNetHeader);

  const ProgramResult result = RunConverterProgram(work.path(), {"long/*.nek"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput, Converted("x.nek"));
  EXPECT_EQ(Lines(result.standardError),
            std::vector<std::string>{"nek2travix: " + tooLong + ": File name too long"});
  EXPECT_EQ(ListDirectory(work / withinLimit),
            (std::vector<std::string>{component, "x.nek", "x.nek.tvnek"}));
  EXPECT_EQ(ListDeepDirectory(work.path(), chain), std::vector<std::string>{"y.nek"});
}

enum class StartOutcome { kConverted, kFailedWithOneLine, kNotStarted, kOther };

// What a run under a memory limit came to. Not started: the loader could
// not map a library, find room for its tables of loaded objects or set up
// the first thread (a segmentation fault before anything is written), or a
// library's own start-up code, which runs before the program's, ran out of
// memory and ended the process.
StartOutcome ClassifyStart(const ProgramResult& result) {
  const std::string& error = result.standardError;
  if (result.exitStatus == 0 && result.standardOutput == Converted("a.nek") && error.empty())
    return StartOutcome::kConverted;
  const bool oneLine = !error.empty() && error.find('\n') == error.size() - 1;
  if (result.exitStatus == 1 && result.standardOutput.empty() && oneLine &&
      (error.rfind("nek2travix: ", 0) == 0 ||
       error == "Failed to initialize the wxWindows library, aborting.\n"))
    return StartOutcome::kFailedWithOneLine;
  if (result.exitStatus == 1 && result.standardOutput == "'a.nek' Out of memory!\n" &&
      error.rfind("nek2travix: a.nek: the conversion needs more memory than there is", 0) == 0 &&
      oneLine)
    return StartOutcome::kFailedWithOneLine;
  if ((result.exitStatus == 127 && (error.find("error while loading shared libraries") !=
                                        std::string::npos ||
                                    error == "out of memory\n" ||
                                    error == "cannot allocate TLS data structures for "
                                             "initial thread\n")) ||
      error.find("Cannot allocate memory") != std::string::npos ||
      error.rfind("Fatal glibc error: cannot allocate memory", 0) == 0 ||
      (result.exitStatus == 128 + SIGSEGV && error.empty() && result.standardOutput.empty()) ||
      error.rfind("Error in GnuTLS initialization", 0) == 0 ||
      error == "terminate called after throwing an instance of 'std::bad_alloc'\n"
               "  what():  std::bad_alloc\n")
    return StartOutcome::kNotStarted;
  return StartOutcome::kOther;
}

TEST(FailureReports, MemoryRunningOutAtStartUpGivesOneLine) {
#ifdef NEK2TRAVIX_SANITIZED
  GTEST_SKIP() << "a limit on address space leaves the sanitizers no room";
#endif
  TemporaryDirectory work;
  WriteFileBytes(work / "a.nek", kNetHeader);
  const auto runUnder = [&work](long kilobytes) {
    return RunConverterAfterShell(work.path(), "ulimit -v " + std::to_string(kilobytes),
                                  {"a.nek"});
  };
  // The smallest limit, to 20 KB, under which the run converts; the
  // libraries' start-up comes to an end a little below it.
  long failing = 0;
  long converting = 1 << 20;
  ASSERT_EQ(ClassifyStart(runUnder(converting)), StartOutcome::kConverted);
  while (converting - failing > 20) {
    const long middle = (failing + converting) / 2;
    (ClassifyStart(runUnder(middle)) == StartOutcome::kConverted ? converting : failing) =
        middle;
  }
  int failedWithOneLine = 0;
  for (long limit = converting - 3000; limit < converting + 200; limit += 20) {
    const ProgramResult result = runUnder(limit);
    const StartOutcome outcome = ClassifyStart(result);
    EXPECT_NE(outcome, StartOutcome::kOther)
        << "under " << limit << " KB: status " << result.exitStatus << ", output \""
        << result.standardOutput << "\", error \"" << result.standardError << "\"";
    if (outcome == StartOutcome::kFailedWithOneLine) ++failedWithOneLine;
  }
  EXPECT_GT(failedWithOneLine, 0) << "no limit reached the program's own start";
  RecordProperty("limitsFailingWithOneLine", failedWithOneLine);
}

}  // namespace
