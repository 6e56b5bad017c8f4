// The workers' system calls, each made to fail in turn, and a channel that
// delivers one byte at a time: the batch still prints and writes what a
// run in one process does, and says on standard error what went wrong
// when the run had to change how it converts. The messages of a worker,
// and the named temporary file of a worker killed, which the run removes.
#include "driver/parallel_jobs.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/output_file.h"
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

void ExpectSameMessage(const WorkerMessage& taken, const WorkerMessage& sent) {
  EXPECT_EQ(taken.kind, sent.kind);
  if (sent.kind == WorkerMessage::Kind::kTemporaryFile) {
    EXPECT_EQ(taken.temporaryFile, sent.temporaryFile);
    return;
  }
  EXPECT_EQ(taken.outcome.standardOutput, sent.outcome.standardOutput);
  EXPECT_EQ(taken.outcome.standardError, sent.outcome.standardError);
  EXPECT_EQ(taken.outcome.written, sent.outcome.written);
  EXPECT_EQ(taken.outcome.outOfMemory, sent.outcome.outOfMemory);
}

TEST(ParallelJobs, WorkerMessagesAreTakenOnlyOnceWholeAndInOrder) {
  static const FileOutcome kOutcomes[] = {
      {"'a.nek' -> 'a.nek.tvnek'\n", "", true, false},
      {"'b.nek'", "Error: something\nb.nek not found\n", false, true},
      {"", "", false, false},
      {std::string("'\0\xff.nek' No V4.3 nek file!\n", 28), "\n", false, false},
  };
  static const std::string kPaths[] = {
      "./.nek2travix-Ab3dE9",
      "nets/deep/.nek2travix-0z0z0z",
      std::string("\0\xff 'T'/.nek2travix-\n", 20),
  };
  // As a worker sends them: a file's temporary file, if any, then its
  // outcome.
  std::vector<std::pair<std::string, WorkerMessage>> sent;
  for (size_t i = 0; i < std::size(kOutcomes); ++i) {
    if (i < std::size(kPaths)) {
      WorkerMessage message;
      message.kind = WorkerMessage::Kind::kTemporaryFile;
      message.temporaryFile = kPaths[i];
      sent.emplace_back(TemporaryFileMessage(kPaths[i]), message);
    }
    WorkerMessage message;
    message.outcome = kOutcomes[i];
    sent.emplace_back(OutcomeMessage(kOutcomes[i]), message);
  }
  std::string all;
  for (const auto& [bytes, message] : sent) {
    SCOPED_TRACE(message.temporaryFile + message.outcome.standardOutput);
    std::string received;
    WorkerMessage taken;
    size_t whole = 0;
    while (!TakeWorkerMessage(received, taken)) {
      ASSERT_LT(whole, bytes.size());
      received += bytes[whole++];
    }
    EXPECT_EQ(whole, bytes.size());
    EXPECT_EQ(received, "");
    ExpectSameMessage(taken, message);
    all += bytes;
  }
  // Received at once, with the start of one more: taken one after another,
  // and the start stays for later.
  const std::string start = sent[1].first.substr(0, 5);
  std::string received = all + start;
  for (const auto& [bytes, message] : sent) {
    WorkerMessage taken;
    ASSERT_TRUE(TakeWorkerMessage(received, taken));
    ExpectSameMessage(taken, message);
  }
  EXPECT_EQ(received, start);
  WorkerMessage none;
  EXPECT_FALSE(TakeWorkerMessage(received, none));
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
  outputCalls.openUnnamed = [](const char*, int, mode_t) {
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

}  // namespace
