// The workers' system calls, each made to fail in turn, and a channel that
// delivers one byte at a time: the batch still prints and writes what a
// run in one process does, and says on standard error what went wrong
// when the run had to change how it converts.
#include "driver/parallel_jobs.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/xml_engine.h"
#include "driver/batch_loop.h"
#include "driver/command_line.h"
#include "driver/file_names.h"
#include "driver/machine_resources.h"
#include "support/program_runner.h"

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
     "nek2travix: the workers could not be waited for (Input/output error); the files left "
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
  inputFiles.clear();
  for (const std::string& name : names) inputFiles.Add(NameFromBytes((work / name).c_str()));
  JobsRun run;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  run.allWritten = jobs == 1 ? ConvertInputFiles() : ConvertInputFilesInJobs(jobs);
  fflush(stdout);
  run.standardOutput = ::testing::internal::GetCapturedStdout();
  run.standardError = ::testing::internal::GetCapturedStderr();
  inputFiles.clear();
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

// Memory as a fake /proc/meminfo gives it, without control groups; the
// files handed to workers in order, and how many ran at most at once, as
// the parent's sends of file indices and the workers' sends of outcomes
// count them.
class MemoryPlanning : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
    savedResources_ = resourceCalls;
    savedWorkers_ = workerCalls;
    resourceCalls.readText = [](const char* path, std::string& text) {
      if (std::string(path) != "/proc/meminfo") return false;
      text = "MemAvailable: " + std::to_string(availableKilobytes) + " kB\n";
      return true;
    };
    workerCalls.send = CountingSend;
    new (&Counts()) SendCounts();
  }
  void TearDown() override {
    resourceCalls = savedResources_;
    workerCalls = savedWorkers_;
  }

  struct SendCounts {
    std::atomic<int> running{0};
    std::atomic<int> mostRunning{0};
    std::atomic<int> handedOut{0};
    std::atomic<uint64_t> order[16];
  };
  static SendCounts& Counts() {
    static SendCounts* const counts = static_cast<SendCounts*>(
        mmap(nullptr, sizeof(SendCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
             -1, 0));
    return *counts;
  }

  static uint64_t availableKilobytes;

 private:
  static ssize_t CountingSend(int socket, const void* bytes, size_t size, int flags) {
    SendCounts& counts = Counts();
    if (size == sizeof(uint64_t)) {
      const int slot = counts.handedOut++;
      if (slot < 16) counts.order[slot] = *static_cast<const uint64_t*>(bytes);
      const int running = ++counts.running;
      if (running > counts.mostRunning) counts.mostRunning = running;
    } else {
      --counts.running;
    }
    return send(socket, bytes, size, flags);
  }

  ResourceCalls savedResources_{};
  WorkerCalls savedWorkers_{};
};

uint64_t MemoryPlanning::availableKilobytes = 0;

// With room for one small file beside another but not for the large one,
// the large file waits while the small one after it starts; the lines stay
// in the order of the files.
TEST_F(MemoryPlanning, FileHeldBackLetsLaterFilesStart) {
  availableKilobytes = 100 * 1024;
  TemporaryDirectory work;
  const std::vector<std::string> names = {"a.nek", "large.nek", "b.nek", "c.nek"};
  for (const std::string& name : names) WriteFileBytes(work / name, kNetHeader);
  // Its estimate, 240 bytes for each byte and 24 MiB, is about 96 MiB.
  WriteFileBytes(work / "large.nek", kNetHeader + std::string(300 * 1000, '\n'));
  const JobsRun run = ConvertInJobs(work, 2, names);
  const JobsRun alone = ConvertInJobs(work, 1, names);

  EXPECT_EQ(Counts().order[0].load(), 0u);
  EXPECT_EQ(Counts().order[1].load(), 2u);
  EXPECT_TRUE(run.allWritten);
  EXPECT_EQ(run.standardOutput, alone.standardOutput);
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

TEST(ParallelJobs, OutcomeMessageIsTakenOnlyOnceWhole) {
  static const FileOutcome kOutcomes[] = {
      {"'a.nek' -> 'a.nek.tvnek'\n", "", true, false, 0, ""},
      {"'b.nek'", "nek2travix: b.nek: out\n", false, true, 0, "out"},
      {"", "", false, false, 0, ""},
      {std::string("'\0\xff.nek' No V4.3 nek file!\n", 28), "\n", false, false, 1,
       "first line"},
      {"'c.nek' error in line 4294967301.\n", "", false, false, 4294967301u,
       "arc graphics line does not match"},
  };
  for (const FileOutcome& sent : kOutcomes) {
    SCOPED_TRACE(sent.standardOutput);
    const std::string message = OutcomeMessage(sent);
    std::string received;
    FileOutcome taken;
    size_t whole = 0;
    while (!TakeOutcomeMessage(received, taken)) {
      ASSERT_LT(whole, message.size());
      received += message[whole++];
    }
    EXPECT_EQ(whole, message.size());
    EXPECT_EQ(received, "");
    // The start of the next message stays for later.
    received = message + message.substr(0, 5);
    FileOutcome first;
    EXPECT_TRUE(TakeOutcomeMessage(received, first));
    EXPECT_EQ(received, message.substr(0, 5));
    EXPECT_FALSE(TakeOutcomeMessage(received, first));
    EXPECT_EQ(taken.standardOutput, sent.standardOutput);
    EXPECT_EQ(taken.standardError, sent.standardError);
    EXPECT_EQ(taken.written, sent.written);
    EXPECT_EQ(taken.outOfMemory, sent.outOfMemory);
    EXPECT_EQ(taken.failureLine, sent.failureLine);
    EXPECT_EQ(taken.failureReason, sent.failureReason);
  }
}

}  // namespace
