// The workers' system calls, each made to fail in turn, and a channel that
// delivers one byte at a time: the batch still prints and writes what a
// run in one process does, and says on standard error what went wrong
// when the run had to change how it converts. The messages of a worker,
// and the named temporary file of a worker killed, which the run removes.
#include "driver/parallel_jobs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "document/output_file.h"
#include "document/xml_engine.h"
#include "driver/batch_loop.h"
#include "jobs/machine_resources.h"
#include "jobs/signals.h"
#include "jobs/workers.h"
#include "options/run_options.h"
#include "places/run_inputs.h"
#include "readers/file_names.h"
#include "records/worker_record.h"
#include "support/program_runner.h"
#include "support/record_frames.h"

namespace {

// Counted in shared memory: workers make some of the calls.
std::atomic<int>& CallsMade() {
  static std::atomic<int>* const calls = static_cast<std::atomic<int>*>(
      mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
           MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  return *calls;
}

template <typename Result>
Result Fail() {
  ++CallsMade();
  errno = EIO;
  return -1;
}

struct FailingCall {
  const char* name;
  void (*breakCall)(WorkerCalls& calls);
  // What the run says on standard error about it.
  const char* said;
};

const FailingCall kFailingCalls[] = {
    {"fork", [](WorkerCalls& c) { c.fork = [] { return Fail<pid_t>(); }; }, ""},
    {"socketpair",
     [](WorkerCalls& c) { c.socketpair = [](int, int, int, int*) { return Fail<int>(); }; },
     ""},
    {"duplicate", [](WorkerCalls& c) { c.duplicate = [](int, int) { return Fail<int>(); }; },
     ""},
    {"closeRange",
     [](WorkerCalls& c) { c.closeRange = [](unsigned, unsigned, int) { return Fail<int>(); }; },
     ""},
    {"send",
     [](WorkerCalls& c) {
       c.send = [](int, const void*, size_t, int) { return Fail<ssize_t>(); };
     },
     ""},
    {"receive",
     [](WorkerCalls& c) { c.receive = [](int, void*, size_t, int) { return Fail<ssize_t>(); }; },
     ""},
    {"ppoll",
     [](WorkerCalls& c) {
       c.ppoll = [](pollfd*, nfds_t, const timespec*, const sigset_t*) { return Fail<int>(); };
     },
     "nek2travix: the workers could not be waited for (Input/output error); "
     "the files left "
     "are converted one after another\n"},
    {"waitpid", [](WorkerCalls& c) { c.waitpid = [](pid_t, int*, int) { return Fail<pid_t>(); }; },
     ""},
    {"receive, one byte at a time",
     [](WorkerCalls& c) {
       c.receive = [](int socket, void* bytes, size_t, int flags) -> ssize_t {
         ++CallsMade();
         return recv(socket, bytes, 1, flags);
       };
     },
     ""},
};

constexpr int kFiles = 5;

struct JobsRun {
  bool allWritten = false;
  std::string standardOutput;
  std::string standardError;
};

// Converts the files of names in work with jobs workers, or in this
// process when jobs is 1.
JobsRun ConvertInJobs(const TemporaryDirectory& work, size_t jobs,
                      const std::vector<std::string>& names) {
  wxArrayString files;
  for (const std::string& name : names) files.Add(NameFromBytes((work / name).c_str()));
  JobsRun run;
  const RunOptions options;
  const std::vector<RunInput> inputs = DescribeInputs(options, files, {});
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  run.allWritten = jobs == 1 ? ConvertInputFiles(options, inputs)
                             : ConvertInputFilesInJobs(options, inputs, jobs);
  fflush(stdout);
  run.standardOutput = ::testing::internal::GetCapturedStdout();
  run.standardError = ::testing::internal::GetCapturedStderr();
  return run;
}

JobsRun ConvertInJobs(const TemporaryDirectory& work, size_t jobs) {
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) names.push_back(NumberedNetName(i, 1));
  return ConvertInJobs(work, jobs, names);
}

// Workers whose reaping failed are reaped here.
void ReapLeftOverChildren() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

TEST(ParallelJobs, EveryFailingCallLeavesTheBatchAsOneProcessConvertsIt) {
  ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
  std::string expectedOutput;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = NumberedNetName(i, 1);
    expectedOutput += "'" + name + "' -> '" + name + ".tvnek'\n";
  }
  for (const FailingCall& row : kFailingCalls) {
    SCOPED_TRACE(row.name);
    TemporaryDirectory work;
    for (int i = 0; i < kFiles; ++i) WriteFileBytes(work / NumberedNetName(i, 1), kNetHeader);
    const WorkerCalls saved = workerCalls;
    row.breakCall(workerCalls);
    CallsMade() = 0;
    const JobsRun run = ConvertInJobs(work, 2);
    workerCalls = saved;
    ReapLeftOverChildren();

    EXPECT_GT(CallsMade().load(), 0) << "the call was never made";
    EXPECT_TRUE(run.allWritten);
    EXPECT_EQ(run.standardOutput, expectedOutput);
    EXPECT_EQ(run.standardError, row.said);
    for (int i = 0; i < kFiles; ++i)
      EXPECT_TRUE(FileExists(work / (NumberedNetName(i, 1) + ".tvnek"))) << i;
    EXPECT_FALSE(HoldsTemporaryFile(work.path()));
  }
}

// Memory as a fake /proc/meminfo gives it, without control groups, the
// first reading and every later one, and each worker's resident memory as
// a fake /proc/PID/status gives it, when it gives any; the files handed to
// workers in order, and how many ran at most at once, as the parent's
// sends of file indices and the workers' sends of outcomes count them. A
// worker that has told its estimate can be made to wait until a number of
// files have been handed out, so that the parent acts on the estimate
// while the file runs.
class MemoryPlanning : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
    savedResources_ = resourceCalls;
    savedWorkers_ = workerCalls;
    resourceCalls.readText = ReadFakeFile;
    workerCalls.send = CountingSend;
    new (&Counts()) SendCounts();
    laterAvailableKilobytes = 0;
    residentKilobytes = -1;
  }
  void TearDown() override {
    resourceCalls = savedResources_;
    workerCalls = savedWorkers_;
  }

  struct SendCounts {
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    std::atomic<int> handedOut{0};
    std::atomic<int> memInfoReads{0};
    // A worker that has sent an estimate waits until this many files
    // have been handed out, for 5 s at most.
    std::atomic<int> waitAfterEstimateFor{0};
    std::atomic<uint64_t> order[16];
  };
  static SendCounts& Counts() {
    static SendCounts* const counts = static_cast<SendCounts*>(
        mmap(nullptr, sizeof(SendCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
             -1, 0));
    return *counts;
  }

  static uint64_t availableKilobytes;
  // 0 when every reading gives availableKilobytes.
  static uint64_t laterAvailableKilobytes;
  // Below 0 when no status can be read.
  static int64_t residentKilobytes;

 private:
  static bool ReadFakeFile(const char* path, std::string& text) {
    const std::string name = path;
    if (name == "/proc/meminfo") {
      const bool first = Counts().memInfoReads++ == 0;
      const uint64_t kilobytes =
          first || laterAvailableKilobytes == 0 ? availableKilobytes : laterAvailableKilobytes;
      text = "MemAvailable: " + std::to_string(kilobytes) + " kB\n";
      return true;
    }
    if (residentKilobytes < 0 || name.rfind("/proc/", 0) != 0 ||
        name.size() < 7 || name.compare(name.size() - 7, 7, "/status") != 0)
      return false;
    text = "Name:\tnek2travix\nVmRSS:\t" + std::to_string(residentKilobytes) + " kB\n";
    return true;
  }

  static ssize_t CountingSend(int socket, const void* bytes, size_t size, int flags) {
    SendCounts& counts = Counts();
    // What a worker sends is one whole message in each call.
    std::string received(static_cast<const char*>(bytes), size);
    WorkerMessage message;
    const bool fromWorker = size != sizeof(uint64_t) &&
                            TakeWorkerMessage(received, message) == MessageTaking::kWhole;
    if (size == sizeof(uint64_t)) {
      const int slot = counts.handedOut++;
      if (slot < 16) counts.order[slot] = *static_cast<const uint64_t*>(bytes);
      const int running = ++counts.running;
      if (running > counts.mostRunning) counts.mostRunning = running;
    } else if (fromWorker && message.kind == WorkerMessage::Kind::kOutcome) {
      --counts.running;
    }
    const ssize_t sent = send(socket, bytes, size, flags);
    if (fromWorker && message.kind == WorkerMessage::Kind::kEstimate) {
      for (int i = 0; i < 500 && counts.handedOut < counts.waitAfterEstimateFor; ++i) {
        const timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
      }
    }
    return sent;
  }

  ResourceCalls savedResources_{};
  WorkerCalls savedWorkers_{};
};

uint64_t MemoryPlanning::availableKilobytes = 0;
uint64_t MemoryPlanning::laterAvailableKilobytes = 0;
int64_t MemoryPlanning::residentKilobytes = -1;

// A net of 250,000 empty lines: 92 MiB by its size, 24 MiB by its lines.
void WriteLargeNet(const std::string& path) {
  WriteFileBytes(path, kNetHeader + std::string(250 * 1000, '\n'));
}

// With room for one small file beside another but not for the large one,
// the large file waits while the small one after it starts; the lines stay
// in the order of the files.
TEST_F(MemoryPlanning, FileHeldBackLetsLaterFilesStart) {
  availableKilobytes = 100 * 1024;
  TemporaryDirectory work;
  const std::vector<std::string> names = {"a.nek", "large.nek", "b.nek", "c.nek"};
  for (const std::string& name : names) WriteFileBytes(work / name, kNetHeader);
  WriteLargeNet(work / "large.nek");
  const JobsRun run = ConvertInJobs(work, 2, names);
  const JobsRun alone = ConvertInJobs(work, 1, names);

  EXPECT_EQ(Counts().order[0].load(), 0u);
  EXPECT_EQ(Counts().order[1].load(), 2u);
  EXPECT_TRUE(run.allWritten);
  EXPECT_EQ(run.standardOutput, alone.standardOutput);
  EXPECT_EQ(run.standardError, "");
}

// A running file counts at its estimate less what its worker holds, never
// less than nothing: a worker that holds what its file is expected to take
// leaves the memory to the large file, which starts second.
TEST_F(MemoryPlanning, RunningFileCountsAtItsEstimateLessWhatItsWorkerHolds) {
  struct ResidentCase {
    const char* name;
    int64_t residentKilobytes;
    uint64_t secondStarted;
  };
  const ResidentCase kCases[] = {
      {"no status read: all of the small file's 24 MiB", -1, 2},
      {"10 MiB held: 14 MiB to come, 86 MiB left", 10 * 1024, 2},
      {"as much held as expected: 100 MiB left", 24 * 1024 + 1, 1},
      {"more held than expected", 60 * 1024, 1},
  };
  availableKilobytes = 100 * 1024;
  TemporaryDirectory work;
  const std::vector<std::string> names = {"a.nek", "large.nek", "b.nek"};
  for (const std::string& name : names) WriteFileBytes(work / name, kNetHeader);
  WriteLargeNet(work / "large.nek");
  for (const ResidentCase& row : kCases) {
    SCOPED_TRACE(row.name);
    new (&Counts()) SendCounts();
    Counts().waitAfterEstimateFor = 2;
    residentKilobytes = row.residentKilobytes;
    const JobsRun run = ConvertInJobs(work, 2, names);

    EXPECT_EQ(Counts().order[0].load(), 0u);
    EXPECT_EQ(Counts().order[1].load(), row.secondStarted);
    EXPECT_TRUE(run.allWritten);
    EXPECT_EQ(run.standardError, "");
  }
}

// The worker's estimate from the lines it read replaces the one from the
// file's size: the second large file, held back beside the first by their
// sizes, starts while the first runs once the first's lines show it small.
TEST_F(MemoryPlanning, EstimateFromTheLinesReadLetsTheNextFileStart) {
  availableKilobytes = 130 * 1024;
  TemporaryDirectory work;
  const std::vector<std::string> names = {"large1.nek", "large2.nek"};
  for (const std::string& name : names) WriteLargeNet(work / name);
  Counts().waitAfterEstimateFor = 2;
  const JobsRun run = ConvertInJobs(work, 2, names);

  EXPECT_EQ(Counts().handedOut.load(), 2);
  EXPECT_EQ(Counts().mostRunning.load(), 2);
  EXPECT_TRUE(run.allWritten);
  EXPECT_EQ(run.standardError, "");
}

// A file whose estimate is more than all the memory there is still runs,
// alone, with a line before its outcome, in one process too.
TEST_F(MemoryPlanning, FileLargerThanAllTheMemoryRunsAloneWithAWarning) {
  availableKilobytes = 10 * 1024;
  TemporaryDirectory work;
  std::string warnings;
  for (int i = 0; i < kFiles; ++i) {
    WriteFileBytes(work / NumberedNetName(i, 1), kNetHeader);
    warnings += "nek2travix: " + work / NumberedNetName(i, 1) +
                ": may need 25 MiB of memory, 10 MiB are available\n";
  }
  const JobsRun run = ConvertInJobs(work, 3);
  const JobsRun alone = ConvertInJobs(work, 1);

  EXPECT_EQ(Counts().mostRunning.load(), 1);
  EXPECT_EQ(Counts().handedOut.load(), kFiles);
  EXPECT_EQ(alone.standardError, warnings);
  EXPECT_EQ(run.standardError, alone.standardError);
  EXPECT_EQ(run.standardOutput, alone.standardOutput);
  EXPECT_TRUE(run.allWritten);
}

// A run in one process measures the memory once, at its start, and warns
// against that figure; a run with workers measures it again as it hands
// out files, and warns against the first figure all the same.
TEST_F(MemoryPlanning, WarningsCompareWithTheMemoryAtTheStart) {
  struct FigureCase {
    const char* name;
    uint64_t firstKilobytes;
    uint64_t laterKilobytes;
    bool warned;
  };
  const FigureCase kCases[] = {
      {"too little at the start, plenty later", 10 * 1024, 1000 * 1024, true},
      {"plenty at the start, too little later", 1000 * 1024, 10 * 1024, false},
  };
  TemporaryDirectory work;
  for (int i = 0; i < kFiles; ++i) WriteFileBytes(work / NumberedNetName(i, 1), kNetHeader);
  for (const FigureCase& row : kCases) {
    SCOPED_TRACE(row.name);
    availableKilobytes = row.firstKilobytes;
    laterAvailableKilobytes = row.laterKilobytes;
    new (&Counts()) SendCounts();
    const JobsRun alone = ConvertInJobs(work, 1);
    EXPECT_EQ(Counts().memInfoReads.load(), 1);
    new (&Counts()) SendCounts();
    const JobsRun run = ConvertInJobs(work, 3);
    EXPECT_GT(Counts().memInfoReads.load(), 1);

    EXPECT_EQ(Lines(alone.standardError).size(), row.warned ? size_t{kFiles} : 0u)
        << alone.standardError;
    EXPECT_EQ(run.standardError, alone.standardError);
    EXPECT_EQ(run.standardOutput, alone.standardOutput);
  }
}

// A file fits beside the running files into the memory available when its
// estimate is no more than what is left once each running file has taken
// what it may still take: its estimate less what its worker holds.
TEST(ParallelJobs, FileFitsBesideWhatTheRunningFilesMayStillTake) {
  struct FitCase {
    const char* name;
    uint64_t estimate;
    uint64_t available;
    std::vector<RunningFileMemory> running;
    bool fits;
  };
  const FitCase kCases[] = {
      {"none running, more than there is", 500, 100, {}, true},
      {"nothing held, just fits", 60, 100, {{40, 0}}, true},
      {"nothing held, one byte too many", 61, 100, {{40, 0}}, false},
      {"partly held", 90, 100, {{40, 30}}, true},
      {"partly held, too large", 91, 100, {{40, 30}}, false},
      {"more held than expected counts as nothing", 100, 100, {{40, 70}, {10, 10}}, true},
      {"several running", 30, 100, {{40, 10}, {50, 0}}, false},
      {"several running, fits", 20, 100, {{40, 10}, {50, 0}}, true},
      {"the running files may take more than there is", 0, 100, {{150, 0}}, false},
      {"nothing available", 1, 0, {{1, 1}}, false},
      {"a file of no estimate into nothing", 0, 0, {{1, 1}}, true},
      {"the largest figures", UINT64_MAX - 1, UINT64_MAX, {{UINT64_MAX, UINT64_MAX - 1}}, true},
      {"what the running files may take adds up past the largest number", 0, UINT64_MAX,
       {{UINT64_MAX, 0}, {UINT64_MAX, 0}}, false},
  };
  for (const FitCase& row : kCases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FitsBesideRunningFiles(row.estimate, row.available, row.running), row.fits);
  }
}

// The workers of a run: -j's count, 0 for one per processor (four here,
// through the processor seam), and never more than there are files.
TEST(ParallelJobs, JobsToRunAreTheCountOrTheProcessorsAndNoMoreThanTheFiles) {
  static const struct {
    unsigned long jobCount;
    size_t files;
    size_t jobs;
  } kCases[] = {
      {0, 10, 4}, {0, 2, 2}, {0, 4, 4}, {0, 1, 1}, {1, 10, 1}, {3, 10, 3}, {6, 10, 6}, {6, 5, 5},
  };
  const ResourceCalls saved = resourceCalls;
  resourceCalls.readText = [](const char*, std::string&) { return false; };
  resourceCalls.affinityCount = [] { return 4; };
  for (const auto& row : kCases) {
    SCOPED_TRACE(::testing::Message() << "-j " << row.jobCount << ", " << row.files << " files");
    RunOptions options;
    options.jobCount = row.jobCount;
    EXPECT_EQ(JobsToRun(options, row.files), row.jobs);
  }
  resourceCalls = saved;
}

// Shared with the workers: whether one of them has sent its broken record.
std::atomic<bool>& RecordBroken() {
  static std::atomic<bool>* const broken = static_cast<std::atomic<bool>*>(
      mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
           -1, 0));
  return *broken;
}

std::string (*breakRecord)(const std::string& frame) = nullptr;

// The first outcome a worker sends goes out broken, as if it had all.
ssize_t SendFirstRecordBroken(int socket, const void* bytes, size_t size, int flags) {
  const std::string frame(static_cast<const char*>(bytes), size);
  if (size > sizeof(uint64_t) && frame.find("outcome") != std::string::npos &&
      !RecordBroken().exchange(true)) {
    const std::string broken = breakRecord(frame);
    return send(socket, broken.data(), broken.size(), flags) < 0 ? -1 : size;
  }
  return send(socket, bytes, size, flags);
}

TEST(ParallelJobs, BrokenRecordFailsItsFileAndTheOthersAreConverted) {
  ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
  for (const auto breaking : {Truncated, Garbled}) {
    TemporaryDirectory work;
    for (int i = 0; i < kFiles; ++i) WriteFileBytes(work / NumberedNetName(i, 1), kNetHeader);
    RecordBroken() = false;
    breakRecord = breaking;
    const WorkerCalls saved = workerCalls;
    workerCalls.send = SendFirstRecordBroken;
    const JobsRun run = ConvertInJobs(work, 2);
    workerCalls = saved;

    ASSERT_TRUE(RecordBroken());
    EXPECT_FALSE(run.allWritten);
    const std::vector<std::string> errors = Lines(run.standardError);
    ASSERT_EQ(errors.size(), 1u) << run.standardError;
    const std::string lead = "nek2travix: the conversion of " + work.path() + "/";
    ASSERT_EQ(errors[0].rfind(lead, 0), 0u) << errors[0];
    const size_t nameEnd = errors[0].find(' ', lead.size());
    const std::string name = errors[0].substr(lead.size(), nameEnd - lead.size());
    EXPECT_EQ(errors[0], lead + name + " ended without a result");
    std::string expectedOutput;
    for (int i = 0; i < kFiles; ++i) {
      const std::string other = NumberedNetName(i, 1);
      if (other != name) expectedOutput += "'" + other + "' -> '" + other + ".tvnek'\n";
    }
    EXPECT_EQ(run.standardOutput, expectedOutput);
    EXPECT_FALSE(HoldsTemporaryFile(work.path()));
  }
}

// Shared with the workers: whether one of them was killed at its first
// write, and whether its named temporary file was there then.
struct KilledWorker {
  std::atomic<bool> killed;
  std::atomic<bool> temporaryFileThere;
};

KilledWorker& Killed() {
  static KilledWorker* const killed = static_cast<KilledWorker*>(
      mmap(nullptr, sizeof(KilledWorker), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
           -1, 0));
  return *killed;
}

pid_t testProcess = 0;
std::string workDirectory;

// The first write of any worker kills it; this process writes.
size_t KillWorkerAtFirstWrite(const void* bytes, size_t size, size_t count, FILE* stream) {
  if (getpid() != testProcess && !Killed().killed.exchange(true)) {
    Killed().temporaryFileThere = HoldsTemporaryFile(workDirectory);
    raise(SIGKILL);
  }
  return fwrite(bytes, size, count, stream);
}

TEST(ParallelJobs, NamedTemporaryFileOfAWorkerKilledWhileWritingIsRemoved) {
  ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
  TemporaryDirectory work;
  for (int i = 0; i < kFiles; ++i) WriteFileBytes(work / NumberedNetName(i, 1), kNetHeader);
  testProcess = getpid();
  workDirectory = work.path();
  Killed().killed = false;
  Killed().temporaryFileThere = false;
  const OutputCalls saved = outputCalls;
  outputCalls.openUnnamed = [](int, const char*, int, mode_t) {
    errno = EOPNOTSUPP;
    return -1;
  };
  outputCalls.write = KillWorkerAtFirstWrite;
  const JobsRun run = ConvertInJobs(work, 2);
  outputCalls = saved;

  ASSERT_TRUE(Killed().killed);
  EXPECT_TRUE(Killed().temporaryFileThere);
  EXPECT_FALSE(run.allWritten);
  EXPECT_FALSE(HoldsTemporaryFile(work.path()));
  const std::vector<std::string> errors = Lines(run.standardError);
  ASSERT_EQ(errors.size(), 1u) << run.standardError;
  EXPECT_EQ(errors[0].rfind("nek2travix: the conversion of " + work.path(), 0), 0u) << errors[0];
  const std::string ended = " ended by signal 9 (Killed)";
  EXPECT_EQ(errors[0].substr(errors[0].size() - std::min(errors[0].size(), ended.size())), ended);
  int written = 0;
  for (int i = 0; i < kFiles; ++i)
    if (FileExists(work / (NumberedNetName(i, 1) + ".tvnek"))) ++written;
  EXPECT_EQ(written, kFiles - 1);
}

int RenameThenTerminate(int fromDirectory, const char* from, int toDirectory, const char* to) {
  const int renamed = renameat(fromDirectory, from, toDirectory, to);
  raise(SIGTERM);
  return renamed;
}

// When no worker can be started, the files are converted in this process;
// a termination that comes as a document is renamed into place ends the
// run once the document's line is printed, before the next file starts.
TEST(ParallelJobs, RunWithoutWorkersPrintsTheDocumentPutInPlaceBeforeASignal) {
  ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
  TemporaryDirectory work;
  for (const char* name : {"a.nek", "b.nek"}) WriteFileBytes(work / name, kNetHeader);
  const std::string console = work / "console";
  fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int descriptor = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (descriptor < 0 || dup2(descriptor, STDOUT_FILENO) != STDOUT_FILENO) _exit(2);
    InstallSignalHandlers();
    workerCalls.fork = [] { return Fail<pid_t>(); };
    outputCalls.rename = RenameThenTerminate;
    wxArrayString files;
    for (const char* name : {"a.nek", "b.nek"}) files.Add(NameFromBytes((work / name).c_str()));
    ConvertInputFilesInJobs(RunOptions(), DescribeInputs(RunOptions(), files, {}), 2);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(ReadFileBytes(console), "'a.nek' -> 'a.nek.tvnek'\n");
  EXPECT_EQ(ListDirectory(work.path()),
            (std::vector<std::string>{"a.nek", "a.nek.tvnek", "b.nek", "console"}));
}

}  // namespace
