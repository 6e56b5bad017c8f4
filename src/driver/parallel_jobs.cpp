#include "driver/parallel_jobs.h"

#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/output_file.h"
#include "driver/command_line.h"
#include "driver/file_conversion.h"
#include "driver/file_names.h"
#include "driver/signals.h"

namespace {

constexpr size_t kNoFile = SIZE_MAX;

enum Stream { kOutput, kError, kStreamCount };

struct Worker {
  // 0 when the slot is free.
  pid_t id = 0;
  // This process's end of the worker's socket: file indices go out on it,
  // reports come back.
  int channel = -1;
  size_t file = kNoFile;
  // Report bytes received and not yet taken in.
  std::string received;
};

// Sent by a worker after each file, followed by what the file printed on
// standard output and on standard error.
struct Report {
  uint64_t written;
  uint64_t printedSize[kStreamCount];
};

struct FileOutcome {
  std::string printed[kStreamCount];
  bool ended = false;
  bool written = false;
};

// Sized before the first worker starts and never resized, so that the
// signal handler can read the ids; an id changes only while the signals
// are blocked.
std::vector<Worker> workers;
std::vector<FileOutcome> outcomes;

// Each worker removes its own temporary file as it dies of the signal;
// this process, when it converts a file itself, removes its own.
void EndWorkersAndDie(int signalNumber) {
  for (const Worker& worker : workers)
    if (worker.id > 0) kill(worker.id, signalNumber);
  for (const Worker& worker : workers)
    if (worker.id > 0) waitpid(worker.id, nullptr, 0);
  RemovePendingTemporaryFile();
  raise(signalNumber);
}

bool ReadWhole(int descriptor, void* data, size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t count = read(descriptor, bytes, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    size -= count;
  }
  return true;
}

bool WriteWhole(int descriptor, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t count = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    done += count;
  }
  return true;
}

// Takes what was printed into the memory file behind descriptor and
// empties it for the next file.
bool TakePrinted(int descriptor, std::string& bytes) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return false;
  bytes.resize(status.st_size);
  if (pread(descriptor, bytes.data(), bytes.size(), 0) != status.st_size) return false;
  return ftruncate(descriptor, 0) == 0 && lseek(descriptor, 0, SEEK_SET) == 0;
}

bool ConvertAndSendReport(int channel, size_t file) {
  Report report{};
  report.written = ConvertAndReportFile(inputFiles[file]);
  if (fflush(stdout) != 0 || ferror(stdout) != 0 || fflush(stderr) != 0) return false;
  std::string printed[kStreamCount];
  if (!TakePrinted(STDOUT_FILENO, printed[kOutput]) ||
      !TakePrinted(STDERR_FILENO, printed[kError]))
    return false;
  report.printedSize[kOutput] = printed[kOutput].size();
  report.printedSize[kError] = printed[kError].size();
  const std::string message = std::string(reinterpret_cast<const char*>(&report),
                                          sizeof report) +
                              printed[kOutput] + printed[kError];
  return WriteWhole(channel, message);
}

// In the new process: standard output and error go into memory files, so
// that what each file printed can be told apart and sent back with it.
// The ends of the other workers' sockets are closed, so that each worker
// sees its end of input when this process closes or loses its end.
[[noreturn]] void RunWorker(const int (&ends)[2], const int (&memoryFiles)[kStreamCount],
                            const sigset_t& previousMask) {
  InstallSignalHandlers();
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  close(ends[0]);
  for (const Worker& other : workers)
    if (other.channel >= 0) close(other.channel);
  if (dup2(memoryFiles[kOutput], STDOUT_FILENO) < 0 ||
      dup2(memoryFiles[kError], STDERR_FILENO) < 0)
    _exit(1);
  // The error of a console pipe that lost its reader came with the copy of
  // this process's standard output; the memory file has none.
  clearerr(stdout);
  uint64_t file = 0;
  while (ReadWhole(ends[1], &file, sizeof file)) {
    if (!ConvertAndSendReport(ends[1], file)) _exit(1);
  }
  _exit(0);
}

bool StartWorker(Worker& worker) {
  int ends[2] = {-1, -1};
  int memoryFiles[kStreamCount] = {-1, -1};
  bool made = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0;
  for (int& memoryFile : memoryFiles) {
    if (made) memoryFile = memfd_create("nek2travix-console", MFD_CLOEXEC);
    made = made && memoryFile >= 0;
  }
  pid_t id = -1;
  if (made) {
    fflush(stdout);
    const sigset_t stopSignals = EndingSignals();
    sigset_t previousMask;
    sigprocmask(SIG_BLOCK, &stopSignals, &previousMask);
    id = fork();
    if (id == 0) RunWorker(ends, memoryFiles, previousMask);
    if (id > 0) worker.id = id;
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  }
  for (const int descriptor : {ends[1], memoryFiles[kOutput], memoryFiles[kError]})
    if (descriptor >= 0) close(descriptor);
  if (id > 0) {
    worker.channel = ends[0];
  } else if (ends[0] >= 0) {
    close(ends[0]);
  }
  return id > 0;
}

// The worker has closed its end or is told to stop: it has ended or is
// ending. A file it was converting has failed.
void EndWorker(Worker& worker) {
  close(worker.channel);
  const sigset_t stopSignals = EndingSignals();
  sigset_t previousMask;
  sigprocmask(SIG_BLOCK, &stopSignals, &previousMask);
  int status = 0;
  while (waitpid(worker.id, &status, 0) < 0 && errno == EINTR) {
  }
  worker.id = 0;
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  if (worker.file != kNoFile) {
    FileOutcome& outcome = outcomes[worker.file];
    outcome.ended = true;
    outcome.printed[kError] +=
        "nek2travix: the conversion of " + NameBytes(inputFiles[worker.file]) +
        (WIFSIGNALED(status) ? " ended by signal " + std::to_string(WTERMSIG(status)) +
                                   " (" + strsignal(WTERMSIG(status)) + ")\n"
                             : " ended without a result\n");
  }
  worker = Worker();
}

// A whole report at the start of worker.received is the outcome of its
// file; the worker is then free for the next one.
void TakeInReport(Worker& worker) {
  Report report{};
  if (worker.file == kNoFile || worker.received.size() < sizeof report) return;
  std::memcpy(&report, worker.received.data(), sizeof report);
  const size_t outputSize = report.printedSize[kOutput];
  const size_t size = sizeof report + outputSize + report.printedSize[kError];
  if (worker.received.size() < size) return;
  FileOutcome& outcome = outcomes[worker.file];
  outcome.printed[kOutput] = worker.received.substr(sizeof report, outputSize);
  outcome.printed[kError] = worker.received.substr(sizeof report + outputSize,
                                                   size - sizeof report - outputSize);
  outcome.written = report.written != 0;
  outcome.ended = true;
  worker.received.erase(0, size);
  worker.file = kNoFile;
}

void ReceiveFromWorker(Worker& worker) {
  char buffer[64 * 1024];
  const ssize_t count = read(worker.channel, buffer, sizeof buffer);
  if (count < 0 && errno == EINTR) return;
  if (count <= 0) {
    EndWorker(worker);
    return;
  }
  worker.received.append(buffer, count);
  TakeInReport(worker);
}

// Waits until a worker has sent something or ended, and takes it in.
void TakeInReports() {
  std::vector<pollfd> descriptors;
  std::vector<Worker*> owners;
  for (Worker& worker : workers) {
    if (worker.id == 0) continue;
    descriptors.push_back({worker.channel, POLLIN, 0});
    owners.push_back(&worker);
  }
  if (descriptors.empty() || poll(descriptors.data(), descriptors.size(), -1) < 0)
    return;
  for (size_t i = 0; i < descriptors.size(); ++i)
    if (descriptors[i].revents != 0) ReceiveFromWorker(*owners[i]);
}

// Hands the next file to every idle worker, starting workers in free
// slots. A worker that cannot be sent its file is ending; its end is
// taken in from its socket.
void HandOutFiles(size_t& nextToStart) {
  for (Worker& worker : workers) {
    if (nextToStart == outcomes.size()) return;
    if (worker.id == 0 && !StartWorker(worker)) continue;
    if (worker.file != kNoFile) continue;
    const uint64_t file = nextToStart;
    if (send(worker.channel, &file, sizeof file, MSG_NOSIGNAL) != sizeof file) continue;
    worker.file = nextToStart++;
  }
}

bool NoWorkerRunning() {
  return std::none_of(workers.begin(), workers.end(),
                      [](const Worker& worker) { return worker.id != 0; });
}

// When no worker can be started, the next file is converted here; every
// file before it has then been printed.
void ConvertInThisProcess(size_t file) {
  outcomes[file].written = ConvertAndReportFile(inputFiles[file]);
  outcomes[file].ended = true;
}

// Prints the files that have ended, in order, up to the first that has
// not; nextToPrint moves past them. False when one of them failed.
bool PrintEndedFiles(size_t& nextToPrint) {
  bool allWritten = true;
  for (; nextToPrint < outcomes.size() && outcomes[nextToPrint].ended; ++nextToPrint) {
    FileOutcome& outcome = outcomes[nextToPrint];
    fwrite(outcome.printed[kError].data(), 1, outcome.printed[kError].size(), stderr);
    fwrite(outcome.printed[kOutput].data(), 1, outcome.printed[kOutput].size(), stdout);
    if (!outcome.written) allWritten = false;
    outcome = FileOutcome();
  }
  return allWritten;
}

void StopWorkers() {
  for (Worker& worker : workers) {
    if (worker.id == 0) continue;
    shutdown(worker.channel, SHUT_WR);
    EndWorker(worker);
  }
}

}  // namespace

size_t JobsToRun(size_t fileCount) {
  size_t jobs = jobCount;
  // As nproc counts them: the processors this process may run on.
  cpu_set_t processors;
  if (jobs == 0 && sched_getaffinity(0, sizeof processors, &processors) == 0)
    jobs = CPU_COUNT(&processors);
  if (jobs == 0) jobs = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  return std::min(jobs, fileCount);
}

bool ConvertInputFilesInJobs(size_t jobs) {
  RecordInputIdentities();
  workers.assign(jobs, Worker());
  outcomes.assign(inputFiles.size(), FileOutcome());
  HandleEndingSignals(EndWorkersAndDie);
  size_t nextToStart = 0;
  size_t nextToPrint = 0;
  bool allWritten = true;
  while (nextToPrint < outcomes.size()) {
    HandOutFiles(nextToStart);
    if (nextToStart < outcomes.size() && NoWorkerRunning())
      ConvertInThisProcess(nextToStart++);
    TakeInReports();
    if (!PrintEndedFiles(nextToPrint)) allWritten = false;
  }
  StopWorkers();
  return allWritten;
}
