// The worker processes, with tasks of the tests' own: a worker keeps only
// its channel, at descriptor 3 where it can be put there, and sends back
// each frame whole through each of its system calls made to fail in turn
// and through a channel that delivers one byte at a time; how a worker
// ended and the removal of its named temporary files; a worker told to
// end, or to end by a signal, that does not is killed.
#include "jobs/workers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jobs/signals.h"
#include "support/program_runner.h"

namespace {

// Shared with the workers, which make some of the calls.
struct Shared {
  std::atomic<int> callsMade;
  // How many workers have begun a file in a task of the tests below.
  std::atomic<int> tasksBegun;
  // Set by a stuck worker once it has seen an ending signal.
  std::atomic<bool> signalSeen;
};

Shared& Common() {
  static Shared* const shared = static_cast<Shared*>(mmap(
      nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  return *shared;
}

template <typename Result>
Result Fail() {
  ++Common().callsMade;
  errno = EIO;
  return -1;
}

// How many times the task's start ran in the worker.
int starts = 0;
// A descriptor of this process's own, open without close-on-exec as the
// worker starts.
int extraDescriptor = -1;

// The frame of file: the starts, the file's index, how many sockets are
// open above the standard descriptors, whether descriptor 3 is one, and
// whether extraDescriptor is still open. Descriptors that the process that
// runs the tests was started with, above the channels, may stay open when
// they cannot be closed in one call.
WorkerTask DescribingTask() {
  WorkerTask task;
  task.start = [] { ++starts; };
  task.convert = [](uint64_t file, std::string& frame) {
    int sockets = 0;
    struct stat status;
    for (int descriptor = STDERR_FILENO + 1; descriptor < 1024; ++descriptor)
      if (fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode)) ++sockets;
    const bool socketAtThree = fstat(3, &status) == 0 && S_ISSOCK(status.st_mode);
    const bool extraOpen = fstat(extraDescriptor, &status) == 0 && S_ISCHR(status.st_mode);
    frame = std::to_string(starts) + " " + std::to_string(file) + " " + std::to_string(sockets) +
            (socketAtThree ? " at 3" : " elsewhere") + (extraOpen ? " extra open" : "") + "\n";
    return true;
  };
  return task;
}

// What the parent saw of a worker started with extraDescriptor open,
// handed file 7 and heard until its frame was whole, then closed and
// reaped.
struct Seen {
  bool started = false;
  bool handedOut = false;
  bool waited = true;
  Hearing hearing = Hearing::kReceived;
  std::string frame;
  // Whether the worker was still there to be reaped after the reaping.
  bool leftOver = false;
};

Seen RunOneFile() {
  Seen seen;
  std::vector<Worker> workers(1);
  Worker& worker = workers[0];
  extraDescriptor = open("/dev/null", O_RDONLY);
  seen.started = StartWorker(worker, DescribingTask());
  close(extraDescriptor);
  if (!seen.started) return seen;
  const pid_t pid = worker.pid;
  seen.handedOut = HandOut(worker, 7);
  if (seen.handedOut) {
    const timespec timeout = {10, 0};
    while (seen.hearing == Hearing::kReceived && worker.received.find('\n') == std::string::npos) {
      seen.waited = WaitForWorkers(workers, &timeout,
                                   [&seen](Worker& heard) { seen.hearing = Hear(heard); });
      if (!seen.waited) break;
    }
  }
  seen.frame = worker.received;
  shutdown(worker.channel, SHUT_WR);
  ReapWorker(worker);
  seen.leftOver = waitpid(pid, nullptr, 0) == pid;
  return seen;
}

TEST(Workers, EachFailingCallAndAChannelOfSingleBytes) {
  struct CallCase {
    const char* name;
    void (*breakCall)(WorkerCalls& calls);
    Seen seen;
  };
  const std::string whole = "1 7 1 at 3\n";
  const CallCase kCases[] = {
      {"none", nullptr, {true, true, true, {}, whole, false}},
      {"fork",
       [](WorkerCalls& c) { c.fork = [] { return Fail<pid_t>(); }; },
       {false, false, true, {}, "", false}},
      {"socketpair",
       [](WorkerCalls& c) { c.socketpair = [](int, int, int, int*) { return Fail<int>(); }; },
       {false, false, true, {}, "", false}},
      {"duplicate: the channel stays where it was, the others are closed one by one",
       [](WorkerCalls& c) { c.duplicate = [](int, int) { return Fail<int>(); }; },
       {true, true, true, {}, "1 7 1 elsewhere\n", false}},
      {"closeRange: the others are closed one by one",
       [](WorkerCalls& c) {
         c.closeRange = [](unsigned, unsigned, int) { return Fail<int>(); };
       },
       {true, true, true, {}, whole, false}},
      {"send",
       [](WorkerCalls& c) {
         c.send = [](int, const void*, size_t, int) { return Fail<ssize_t>(); };
       },
       {true, false, true, {}, "", false}},
      {"receive",
       [](WorkerCalls& c) { c.receive = [](int, void*, size_t, int) { return Fail<ssize_t>(); }; },
       {true, true, true, Hearing::kFailed, "", false}},
      {"receive, one byte at a time",
       [](WorkerCalls& c) {
         c.receive = [](int socket, void* bytes, size_t, int flags) -> ssize_t {
           ++Common().callsMade;
           return recv(socket, bytes, 1, flags);
         };
       },
       {true, true, true, {}, whole, false}},
      {"ppoll",
       [](WorkerCalls& c) {
         c.ppoll = [](pollfd*, nfds_t, const timespec*, const sigset_t*) { return Fail<int>(); };
       },
       {true, true, false, {}, "", false}},
      {"waitpid",
       [](WorkerCalls& c) { c.waitpid = [](pid_t, int*, int) { return Fail<pid_t>(); }; },
       {true, true, true, {}, whole, true}},
  };
  for (const CallCase& row : kCases) {
    SCOPED_TRACE(row.name);
    const WorkerCalls saved = workerCalls;
    if (row.breakCall != nullptr) row.breakCall(workerCalls);
    Common().callsMade = 0;
    const Seen seen = RunOneFile();
    workerCalls = saved;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }

    if (row.breakCall != nullptr) {
      EXPECT_GT(Common().callsMade.load(), 0) << "the call was never made";
    }
    EXPECT_EQ(seen.started, row.seen.started);
    EXPECT_EQ(seen.handedOut, row.seen.handedOut);
    EXPECT_EQ(seen.waited, row.seen.waited);
    EXPECT_EQ(seen.hearing, row.seen.hearing);
    EXPECT_EQ(seen.frame, row.seen.frame);
    EXPECT_EQ(seen.leftOver, row.seen.leftOver);
  }
}

// A worker that dies before it sends its frame, or ends as told by a
// task that knows no such file, leaves its file unconverted, says how, and
// the named temporary files it said it writes are removed.
TEST(Workers, WorkerEndedBeforeItsFrameSaysHowAndLeavesNoTemporaryFile) {
  struct EndCase {
    const char* name;
    bool (*convert)(uint64_t file, std::string& frame);
    const char* how;
  };
  const EndCase kCases[] = {
      {"killed", [](uint64_t, std::string&) { return raise(SIGKILL) == 0; },
       " ended by signal 9 (Killed)"},
      {"no such file", [](uint64_t, std::string&) { return false; }, " ended without a result"},
  };
  for (const EndCase& row : kCases) {
    SCOPED_TRACE(row.name);
    TemporaryDirectory work;
    const std::string temporary = work / ".a.nek.tvnek.tmp";
    WriteFileBytes(temporary, "<");
    Worker worker;
    ASSERT_TRUE(StartWorker(worker, {[] {}, row.convert}));
    ASSERT_TRUE(HandOut(worker, 3));
    worker.temporaryFiles.push_back(temporary);
    std::vector<Worker> workers = {worker};
    Hearing hearing = Hearing::kReceived;
    while (hearing == Hearing::kReceived)
      ASSERT_TRUE(WaitForWorkers(workers, nullptr,
                                 [&hearing](Worker& heard) { hearing = Hear(heard); }));
    EXPECT_EQ(hearing, Hearing::kClosed);
    const WorkerEnd end = ReapWorker(workers[0]);

    EXPECT_EQ(end.fileIndex, 3u);
    EXPECT_EQ(end.how, row.how);
    EXPECT_GE(end.seconds, 0);
    EXPECT_EQ(workers[0].pid, 0);
    EXPECT_FALSE(FileExists(temporary));
  }
}

// The signal each reaped worker died of, as the parent's waitpid saw it.
std::vector<int> signalsReaped;

pid_t RecordingWaitpid(pid_t pid, int* status, int options) {
  const pid_t reaped = waitpid(pid, status, options);
  if (reaped > 0 && WIFSIGNALED(*status)) signalsReaped.push_back(WTERMSIG(*status));
  return reaped;
}

const timespec kPause = {0, 10 * 1000 * 1000};

// Once begun, it waits for ever, whatever signal it records.
bool Stuck(uint64_t, std::string&) {
  ++Common().tasksBegun;
  for (;;) {
    nanosleep(&kPause, nullptr);
    if (recordedSignal != 0) Common().signalSeen = true;
  }
}

// Sends its frame only once an ending signal has come.
bool DoneOnceSignalled(uint64_t, std::string& frame) {
  ++Common().tasksBegun;
  while (recordedSignal == 0) nanosleep(&kPause, nullptr);
  frame = "done";
  return true;
}

// Hands file to the worker and waits until its task has begun it.
void HandOutAndWait(Worker& worker, size_t file) {
  const int begun = Common().tasksBegun;
  ASSERT_TRUE(HandOut(worker, file));
  for (int i = 0; i < 1000 && Common().tasksBegun == begun; ++i) nanosleep(&kPause, nullptr);
  ASSERT_GT(Common().tasksBegun.load(), begun);
}

// Told to end, an idle worker dies of the termination; a worker that does
// not end within the grace is killed.
TEST(Workers, WorkerToldToEndThatDoesNotIsKilled) {
  const WorkerCalls saved = workerCalls;
  workerCalls.waitpid = RecordingWaitpid;
  signalsReaped.clear();
  Common().signalSeen = false;
  Common().tasksBegun = 0;

  Worker idle;
  ASSERT_TRUE(StartWorker(idle, DescribingTask()));
  EndWorker(idle);
  Worker stuck;
  ASSERT_TRUE(StartWorker(stuck, {[] {}, Stuck}));
  HandOutAndWait(stuck, 0);
  stuck.fileIndex = kNoFile;
  EndWorker(stuck);
  workerCalls = saved;

  EXPECT_EQ(idle.pid, 0);
  EXPECT_EQ(stuck.pid, 0);
  EXPECT_TRUE(Common().signalSeen);
  EXPECT_EQ(signalsReaped, (std::vector<int>{SIGTERM, SIGKILL}));
}

// Ended by a signal, each worker gets it: an idle one dies of it, one that
// finishes its file in the grace is heard first, and one stuck is killed.
TEST(Workers, WorkersEndedBySignalAreHeardInTheGraceAndKilledAfterIt) {
  const WorkerCalls saved = workerCalls;
  workerCalls.waitpid = RecordingWaitpid;
  signalsReaped.clear();
  Common().tasksBegun = 0;
  std::vector<Worker> workers(3);
  ASSERT_TRUE(StartWorker(workers[0], DescribingTask()));
  ASSERT_TRUE(StartWorker(workers[1], {[] {}, DoneOnceSignalled}));
  HandOutAndWait(workers[1], 1);
  ASSERT_TRUE(StartWorker(workers[2], {[] {}, Stuck}));
  HandOutAndWait(workers[2], 2);
  std::string heard;
  EndWorkersBySignal(workers, SIGINT, [&heard](Worker& worker) {
    if (Hear(worker) == Hearing::kClosed) {
      heard += worker.received;
      ReapWorker(worker);
    }
  });
  workerCalls = saved;

  EXPECT_EQ(heard, "done");
  for (const Worker& worker : workers) EXPECT_EQ(worker.pid, 0);
  std::vector<int> sorted = signalsReaped;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{SIGINT, SIGINT, SIGKILL}));
}

}  // namespace
