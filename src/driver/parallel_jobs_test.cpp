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
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/xml_engine.h"
#include "driver/command_line.h"
#include "driver/file_names.h"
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

JobsRun ConvertInJobs(const TemporaryDirectory& work, size_t jobs) {
  inputFiles.clear();
  for (int i = 0; i < kFiles; ++i)
    inputFiles.Add(NameFromBytes((work / NumberedNetName(i, 1)).c_str()));
  JobsRun run;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  run.allWritten = ConvertInputFilesInJobs(jobs);
  fflush(stdout);
  run.standardOutput = ::testing::internal::GetCapturedStdout();
  run.standardError = ::testing::internal::GetCapturedStderr();
  inputFiles.clear();
  return run;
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

TEST(ParallelJobs, OutcomeMessageIsTakenOnlyOnceWhole) {
  static const FileOutcome kOutcomes[] = {
      {"'a.nek' -> 'a.nek.tvnek'\n", "", true, false},
      {"'b.nek'", "Error: something\nb.nek not found\n", false, true},
      {"", "", false, false},
      {std::string("'\0\xff.nek' No V4.3 nek file!\n", 28), "\n", false, false},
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
  }
}

}  // namespace
