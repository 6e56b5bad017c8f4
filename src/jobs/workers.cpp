#include "jobs/workers.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "document/output_file.h"
#include "jobs/machine_resources.h"
#include "jobs/signals.h"
#include "jobs/whole_writing.h"

WorkerCalls workerCalls = {fork, socketpair, dup2, close_range, send, recv, ppoll, waitpid};

namespace {

// A worker's end of its socket, the one descriptor it keeps above the
// standard ones.
constexpr int kWorkerChannel = STDERR_FILENO + 1;

// The highest descriptor of a channel this process has opened.
int highestChannel = -1;
// In a worker, its end of its channel.
int workerChannel = -1;

// False when the channel closed or failed, or once an ending signal cut
// the wait short.
bool ReceiveWhole(int channel, void* data, size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t count = workerCalls.receive(channel, bytes, size, 0);
    if (count < 0 && errno == EINTR && recordedSignal == 0) continue;
    if (count <= 0) return false;
    bytes += count;
    size -= count;
  }
  return true;
}

ssize_t SendWithoutSignal(int channel, const void* bytes, size_t size) {
  return workerCalls.send(channel, bytes, size, MSG_NOSIGNAL);
}

bool SendWhole(int channel, const std::string& bytes) {
  size_t done = 0;
  return WriteWhole(channel, SendWithoutSignal, bytes, done) == WriteEnd::kWhole;
}

// Closes every descriptor above the standard ones but the channel, which
// moves to kWorkerChannel: one call where the system lets it, else one
// call for each descriptor up to the highest channel this process's parent
// had opened.
void KeepOnlyChannel(int& channel) {
  if (channel != kWorkerChannel && workerCalls.duplicate(channel, kWorkerChannel) >= 0)
    channel = kWorkerChannel;
  if (channel == kWorkerChannel && workerCalls.closeRange(kWorkerChannel + 1, ~0U, 0) == 0)
    return;
  for (int descriptor = kWorkerChannel; descriptor <= highestChannel; ++descriptor)
    if (descriptor != channel) close(descriptor);
}

// A worker ended by a signal leaves the printing to its parent.
void EndWorkerBySignal(int) { RemovePendingTemporaryFile(); }

[[noreturn]] void RunWorker(int channel, pid_t parent, const WorkerTask& task) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  InstallSignalHandlers();
  endBySignal = EndWorkerBySignal;
  KeepOnlyChannel(channel);
  workerChannel = channel;
  task.start();
  uint64_t file = 0;
  std::string frame;
  while (ReceiveWhole(channel, &file, sizeof file)) {
    if (!task.convert(file, frame)) _exit(1);
    const bool sent = SendWhole(channel, frame);
    ActOnEndingSignal();
    if (!sent) _exit(1);
  }
  ActOnEndingSignal();
  _exit(0);
}

// Closes the channel of a worker that has ended, removes the named
// temporary files it may have left and frees its slot; reaped tells
// whether status holds how it ended.
WorkerEnd ForgetWorker(Worker& worker, bool reaped, int status) {
  close(worker.channel);
  for (const std::string& path : worker.temporaryFiles) unlink(path.c_str());
  WorkerEnd end;
  end.fileIndex = worker.fileIndex;
  end.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - worker.handedOut).count();
  end.how = reaped && WIFSIGNALED(status)
                ? " ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                      strsignal(WTERMSIG(status)) + ")"
                : " ended without a result";
  worker = Worker();
  return end;
}

// Waits for a worker that has ended or is ending, true when it could; an
// ending signal that cuts the wait short ends the run first.
bool WaitForEnd(const Worker& worker, int& status) {
  pid_t reaped = -1;
  do {
    reaped = workerCalls.waitpid(worker.pid, &status, 0);
    if (reaped < 0 && errno == EINTR) ActOnEndingSignal();
  } while (reaped < 0 && errno == EINTR);
  return reaped > 0;
}

// Waits at most for grace for a worker told to end; true once it has.
bool ReapedInTime(Worker& worker, std::chrono::steady_clock::duration grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (;;) {
    int status = 0;
    const pid_t reaped = workerCalls.waitpid(worker.pid, &status, WNOHANG);
    if (reaped == worker.pid) {
      ForgetWorker(worker, true, status);
      return true;
    }
    if ((reaped < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
      return false;
    const timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

void Signal(const Worker& worker, int signalNumber) {
  kill(worker.pid, signalNumber);
  kill(worker.pid, SIGCONT);
}

bool AnyWorkerRunning(const std::vector<Worker>& workers) {
  return std::any_of(workers.begin(), workers.end(),
                     [](const Worker& worker) { return worker.pid != 0; });
}

// The workers were sent the signal; they are given a moment to end, which
// a second ending signal cuts short.
void GiveWorkersTimeToEnd(std::vector<Worker>& workers,
                          const std::function<void(Worker& worker)>& hear) {
  const auto deadline = std::chrono::steady_clock::now() + kGraceAfterSignal;
  while (AnyWorkerRunning(workers) && recordedSignalCount < 2) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= decltype(left)::zero()) return;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left);
    const timespec timeout = {static_cast<time_t>(nanoseconds.count() / 1000000000),
                              static_cast<long>(nanoseconds.count() % 1000000000)};
    if (!WaitForWorkers(workers, &timeout, hear)) return;
  }
}

}  // namespace

bool StartWorker(Worker& worker, const WorkerTask& task) {
  int ends[2] = {-1, -1};
  if (workerCalls.socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return false;
  highestChannel = std::max({highestChannel, ends[0], ends[1]});
  fflush(stdout);
  const pid_t parent = getpid();
  const pid_t pid = workerCalls.fork();
  if (pid == 0) RunWorker(ends[1], parent, task);
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return false;
  }
  worker.pid = pid;
  worker.channel = ends[0];
  return true;
}

bool TellParent(const std::string& frame) { return SendWhole(workerChannel, frame); }

bool HandOut(Worker& worker, size_t file) {
  const uint64_t index = file;
  if (workerCalls.send(worker.channel, &index, sizeof index, MSG_NOSIGNAL) != sizeof index)
    return false;
  worker.fileIndex = file;
  worker.handedOut = std::chrono::steady_clock::now();
  MeasureResident(worker);
  return true;
}

void MeasureResident(Worker& worker) {
  if (worker.pid == 0 || !ResidentMemory(worker.pid, worker.resident)) worker.resident = 0;
}

Hearing Hear(Worker& worker) {
  char buffer[64 * 1024];
  const ssize_t count = workerCalls.receive(worker.channel, buffer, sizeof buffer, 0);
  if (count < 0) return errno == EINTR ? Hearing::kInterrupted : Hearing::kFailed;
  if (count == 0) return Hearing::kClosed;
  worker.received.append(buffer, count);
  return Hearing::kReceived;
}

bool WaitForWorkers(std::vector<Worker>& workers, const timespec* timeout,
                    const std::function<void(Worker& worker)>& hear) {
  std::vector<pollfd> descriptors;
  std::vector<Worker*> owners;
  for (Worker& worker : workers) {
    if (worker.pid == 0) continue;
    descriptors.push_back({worker.channel, POLLIN, 0});
    owners.push_back(&worker);
  }
  if (descriptors.empty()) return true;
  if (PollUnlessSignalled(workerCalls.ppoll, descriptors.data(), descriptors.size(), timeout,
                          EndingBySignal() ? 1 : 0) < 0)
    return errno == EINTR;
  for (size_t i = 0; i < descriptors.size(); ++i)
    if (descriptors[i].revents != 0) hear(*owners[i]);
  return true;
}

WorkerEnd ReapWorker(Worker& worker) {
  int status = 0;
  const bool reaped = WaitForEnd(worker, status);
  return ForgetWorker(worker, reaped, status);
}

WorkerEnd KillAndReap(Worker& worker) {
  kill(worker.pid, SIGKILL);
  int status = 0;
  WaitForEnd(worker, status);
  return ForgetWorker(worker, false, status);
}

void EndWorker(Worker& worker) {
  Signal(worker, SIGTERM);
  if (ReapedInTime(worker, kGraceAfterSignal)) return;
  kill(worker.pid, SIGKILL);
  ReapWorker(worker);
}

void EndWorkersBySignal(std::vector<Worker>& workers, int signalNumber,
                        const std::function<void(Worker& worker)>& hear) {
  for (const Worker& worker : workers)
    if (worker.pid != 0) Signal(worker, signalNumber);
  GiveWorkersTimeToEnd(workers, hear);
  for (Worker& worker : workers) {
    if (worker.pid == 0) continue;
    kill(worker.pid, SIGKILL);
    ReapWorker(worker);
  }
}

void CloseWorkers(std::vector<Worker>& workers) {
  for (Worker& worker : workers) {
    if (worker.pid == 0) continue;
    shutdown(worker.channel, SHUT_WR);
    ReapWorker(worker);
  }
}
