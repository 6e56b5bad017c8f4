#include "driver/parallel_jobs.h"

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <vector>

#include "document/output_file.h"
#include "driver/command_line.h"
#include "places/document_places.h"
#include "driver/file_conversion.h"
#include "readers/file_names.h"
#include "jobs/machine_resources.h"
#include "jobs/peak_estimate.h"
#include "records/progress.h"
#include "records/run_log.h"
#include "records/run_report.h"
#include "records/worker_record.h"
#include "jobs/signals.h"
#include "places/input_identities.h"

WorkerCalls workerCalls = {fork, socketpair, dup2, close_range, send, recv, ppoll, waitpid};

namespace {

constexpr size_t kNoFile = SIZE_MAX;
// A worker's end of its socket, the one descriptor it keeps above the
// standard ones.
constexpr int kWorkerChannel = STDERR_FILENO + 1;
// How long the workers are given to end after an ending signal, before
// they are killed.
constexpr auto kGraceAfterSignal = std::chrono::seconds(1);
// How often the batch line on a terminal is brought up to date at least.
constexpr timespec kBatchLineInterval = {0, 250 * 1000 * 1000};

struct Worker {
  // 0 when the slot is free.
  pid_t pid = 0;
  // This process's end of the worker's socket: file indices go out on it,
  // outcomes come back.
  int channel = -1;
  // The index in inputFiles of the file it converts; kNoFile when idle.
  size_t fileIndex = kNoFile;
  // When it was handed that file.
  std::chrono::steady_clock::time_point handedOut;
  // The named temporary files it said it writes for that file: a document
  // and the picture beside it.
  std::vector<std::string> temporaryFiles;
  // Bytes of the next message received so far.
  std::string received;
  // Its resident memory when memory was last measured.
  uint64_t resident = 0;
};

struct BatchFile {
  FileOutcome outcome;
  bool started = false;
  bool ended = false;
  // The peak memory its conversion may take: from its size, and from its
  // lines once its worker has read them.
  uint64_t memoryEstimate = 0;
  uint64_t estimateFromSize = 0;
  // Said before its outcome when the estimate from its size exceeded all
  // the memory there was at the start of the run.
  ErrorLine memoryWarning;
  // Earlier files that must have ended before this one starts.
  size_t follows[4] = {kNoFile, kNoFile, kNoFile, kNoFile};
};

std::vector<Worker> workers;
std::vector<BatchFile> batchFiles;
// Every file before it has started.
size_t firstUnstarted = 0;
size_t nextToPrint = 0;
size_t endedFiles = 0;
bool allWritten = true;
// Cleared once a worker could not be started, handed a file or waited
// for: the files left are then converted in this process.
bool workersUsable = true;
// What a run in this process does on an ending signal, put back once the
// batch has ended.
std::function<void(int signalNumber)> endRunInOneProcess;
// The highest descriptor of a channel this process has opened.
int highestChannel = -1;
// The memory there was at the start, against which every file's warning
// is given, and when last measured, unless it could not be.
bool memoryKnownAtStart = false;
uint64_t memoryAtStart = 0;
bool memoryKnown = false;
uint64_t memoryMeasured = 0;

// The memory there is now, and what each worker holds of it.
void MeasureMemory() {
  memoryKnown = AvailableMemory(memoryMeasured);
  for (Worker& worker : workers)
    if (worker.pid == 0 || !ResidentMemory(worker.pid, worker.resident)) worker.resident = 0;
}

bool FitsIntoMemory(const BatchFile& file) {
  if (!memoryKnown) return true;
  std::vector<RunningFileMemory> running;
  for (const Worker& worker : workers)
    if (worker.fileIndex != kNoFile)
      running.push_back({batchFiles[worker.fileIndex].memoryEstimate, worker.resident});
  return FitsBesideRunningFiles(file.memoryEstimate, memoryMeasured, running);
}
// In a worker, its end of its channel.
int workerChannel = -1;

size_t LastIndexOf(const std::unordered_map<std::string, size_t>& last,
                   const std::string& name) {
  const auto found = last.find(name);
  return found == last.end() ? kNoFile : found->second;
}

// Each file waits for the last earlier file whose name or document path
// is its name or its document path.
void FindFollowedFiles(const RunOptions& options) {
  std::unordered_map<std::string, size_t> lastOfName;
  std::unordered_map<std::string, size_t> lastOfDocument;
  for (size_t i = 0; i < batchFiles.size(); ++i) {
    const std::string name = NameBytes(inputFiles[i]);
    std::string document;
    std::string reason;
    DocumentPath(options, inputFiles[i], document, reason);
    size_t* follows = batchFiles[i].follows;
    follows[0] = LastIndexOf(lastOfName, name);
    follows[1] = LastIndexOf(lastOfDocument, name);
    follows[2] = LastIndexOf(lastOfName, document);
    follows[3] = LastIndexOf(lastOfDocument, document);
    lastOfName[name] = i;
    lastOfDocument[document] = i;
  }
}

bool MayStart(const BatchFile& file) {
  if (file.started) return false;
  for (const size_t earlier : file.follows)
    if (earlier != kNoFile && !batchFiles[earlier].ended) return false;
  return FitsIntoMemory(file);
}

void MarkStarted(size_t index) {
  BatchFile& file = batchFiles[index];
  file.started = true;
  if (memoryKnownAtStart)
    file.memoryWarning = MemoryWarning(inputFiles[index], file.estimateFromSize, memoryAtStart);
}

// The outcome arrives after the warning, which comes first unless the
// file was not converted, being up to date or unread.
void MarkEnded(size_t index) {
  BatchFile& file = batchFiles[index];
  file.ended = true;
  ++endedFiles;
  std::vector<ErrorLine>& lines = file.outcome.errorLines;
  if (file.outcome.status != FileStatus::kUpToDate && !file.outcome.unread &&
      !file.memoryWarning.text.empty())
    lines.insert(lines.begin(), file.memoryWarning);
}

// A file handed out again is no longer running.
void MarkUnstarted(size_t index) {
  BatchFile& file = batchFiles[index];
  file.started = false;
  file.memoryWarning = ErrorLine();
  firstUnstarted = std::min(firstUnstarted, index);
}

// The first file in input order that may start; kNoFile when none may.
// A file held back lets those after it go first, up to a bound on how far
// ahead that looks, so that each call takes bounded time.
size_t NextFileToStart() {
  constexpr size_t kLookAhead = 1024;
  while (firstUnstarted < batchFiles.size() && batchFiles[firstUnstarted].started)
    ++firstUnstarted;
  const size_t end = std::min(batchFiles.size(), firstUnstarted + kLookAhead);
  for (size_t i = firstUnstarted; i < end; ++i)
    if (MayStart(batchFiles[i])) return i;
  return kNoFile;
}

// Each false once an ending signal cut the wait short.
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

bool SendWhole(int channel, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t count =
        workerCalls.send(channel, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR && recordedSignal == 0) continue;
    if (count <= 0) return false;
    done += count;
  }
  return true;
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

// Tells the parent the named temporary file this worker is about to write.
// Should the message not go, the parent is gone or going; the worker
// removes the file itself on every end but a kill.
void TellTemporaryFile(const std::string& path) {
  SendWhole(workerChannel, TemporaryFileMessage(path));
}

// Tells the parent the peak that the file just read is expected to take.
// Should the message not go, the outcome will not either.
void TellEstimate(const RunOptions& options, const wxTextFile& text, size_t fileLines) {
  SendWhole(workerChannel, EstimateMessage(EstimatedPeakOfLines(CountLineKinds(text, fileLines),
                                                                options.drawPictures)));
}

// A worker ended by a signal leaves the printing to its parent.
void EndWorkerBySignal(int) { RemovePendingTemporaryFile(); }

// In the new process: it dies with this process's parent, converts each
// file it is handed and sends back the outcome, until its channel closes.
// An ending signal ends it at the next point that acts on it, once the
// outcome of a document put in place has been sent.
[[noreturn]] void RunWorker(const RunOptions& options, int channel, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  InstallSignalHandlers();
  endBySignal = EndWorkerBySignal;
  KeepOnlyChannel(channel);
  workerChannel = channel;
  namedTemporaryFileHook = TellTemporaryFile;
  inputReadHook = TellEstimate;
  uint64_t file = 0;
  while (ReceiveWhole(channel, &file, sizeof file)) {
    if (file >= inputFiles.size()) _exit(1);
    const FileOutcome outcome = ConvertInputFile(options, inputFiles[file], FoundByPattern(file));
    const bool sent = SendWhole(channel, OutcomeMessage(outcome));
    ActOnEndingSignal();
    if (!sent) _exit(1);
  }
  ActOnEndingSignal();
  _exit(0);
}

bool StartWorker(const RunOptions& options, Worker& worker) {
  int ends[2] = {-1, -1};
  if (workerCalls.socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
    return false;
  highestChannel = std::max({highestChannel, ends[0], ends[1]});
  fflush(stdout);
  const pid_t parent = getpid();
  const pid_t pid = workerCalls.fork();
  if (pid == 0) RunWorker(options, ends[1], parent);
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return false;
  }
  worker.pid = pid;
  worker.channel = ends[0];
  return true;
}

// Closes the channel of a worker that has ended, removes the named
// temporary file it may have left and frees its slot; reaped tells whether
// status holds how it ended. Unless the run is ending by a signal, a file
// it was converting has failed, and says how.
void ForgetWorker(Worker& worker, bool reaped, int status) {
  close(worker.channel);
  for (const std::string& path : worker.temporaryFiles) unlink(path.c_str());
  if (worker.fileIndex != kNoFile && !EndingBySignal()) {
    BatchFile& file = batchFiles[worker.fileIndex];
    MarkEnded(worker.fileIndex);
    file.outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - worker.handedOut)
            .count();
    file.outcome.failureReason =
        "the conversion of " + NameBytes(inputFiles[worker.fileIndex]) +
        (reaped && WIFSIGNALED(status)
             ? " ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                   strsignal(WTERMSIG(status)) + ")"
             : " ended without a result");
    file.outcome.errorLines.push_back({"nek2travix: " + file.outcome.failureReason});
  }
  worker = Worker();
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

void ReapWorker(Worker& worker) {
  int status = 0;
  const bool reaped = WaitForEnd(worker, status);
  ForgetWorker(worker, reaped, status);
}

// A worker whose record does not parse cannot be used: it is killed, and
// the file it converted has ended without a result.
void DropBrokenWorker(Worker& worker) {
  kill(worker.pid, SIGKILL);
  int status = 0;
  WaitForEnd(worker, status);
  ForgetWorker(worker, false, status);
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

// A worker that cannot be used any more is told to end, so that it removes
// its temporary file, and killed when it does not in time; the file it was
// handed, if any, is handed out again, and no more workers are started.
void DropWorker(Worker& worker) {
  if (worker.fileIndex != kNoFile) {
    MarkUnstarted(worker.fileIndex);
    worker.fileIndex = kNoFile;
  }
  workersUsable = false;
  kill(worker.pid, SIGTERM);
  kill(worker.pid, SIGCONT);
  if (ReapedInTime(worker, kGraceAfterSignal)) return;
  kill(worker.pid, SIGKILL);
  ReapWorker(worker);
}

bool HandOut(Worker& worker, size_t file) {
  const uint64_t index = file;
  if (workerCalls.send(worker.channel, &index, sizeof index, MSG_NOSIGNAL) !=
      sizeof index)
    return false;
  worker.fileIndex = file;
  worker.handedOut = std::chrono::steady_clock::now();
  if (!ResidentMemory(worker.pid, worker.resident)) worker.resident = 0;
  MarkStarted(file);
  return true;
}

bool AnyWorkerIdle() {
  return std::any_of(workers.begin(), workers.end(),
                     [](const Worker& worker) { return worker.fileIndex == kNoFile; });
}

// Hands the next files to the idle workers, starting workers in free
// slots, with the memory measured first.
void HandOutFiles(const RunOptions& options) {
  if (firstUnstarted < batchFiles.size() && AnyWorkerIdle()) MeasureMemory();
  for (Worker& worker : workers) {
    if (!workersUsable) return;
    if (worker.fileIndex != kNoFile) continue;
    const size_t file = NextFileToStart();
    if (file == kNoFile) return;
    if (worker.pid == 0 && !StartWorker(options, worker)) {
      workersUsable = false;
      return;
    }
    if (!HandOut(worker, file)) DropWorker(worker);
  }
}

bool AnyWorkerRunning() {
  return std::any_of(workers.begin(), workers.end(),
                     [](const Worker& worker) { return worker.pid != 0; });
}

size_t RunningFiles() {
  return std::count_if(workers.begin(), workers.end(),
                       [](const Worker& worker) { return worker.fileIndex != kNoFile; });
}

// Takes in the whole messages received from a worker for the file it
// converts.
void TakeMessages(Worker& worker) {
  WorkerMessage message;
  while (worker.fileIndex != kNoFile) {
    const MessageTaking taking = TakeWorkerMessage(worker.received, message);
    if (taking == MessageTaking::kNotWhole) return;
    if (taking == MessageTaking::kBroken) {
      DropBrokenWorker(worker);
      return;
    }
    if (message.kind == WorkerMessage::Kind::kTemporaryFile) {
      worker.temporaryFiles.push_back(message.temporaryFile);
      continue;
    }
    if (message.kind == WorkerMessage::Kind::kEstimate) {
      batchFiles[worker.fileIndex].memoryEstimate = message.memoryEstimate;
      continue;
    }
    batchFiles[worker.fileIndex].outcome = std::move(message.outcome);
    MarkEnded(worker.fileIndex);
    worker.fileIndex = kNoFile;
    worker.temporaryFiles.clear();
  }
}

// A worker that closed its channel has ended; one whose channel cannot be
// read is dropped.
void ReadFromWorker(Worker& worker) {
  char buffer[64 * 1024];
  const ssize_t count = workerCalls.receive(worker.channel, buffer, sizeof buffer, 0);
  if (count < 0 && errno == EINTR) return;
  if (count < 0) {
    DropWorker(worker);
    return;
  }
  if (count == 0) {
    ReapWorker(worker);
    return;
  }
  worker.received.append(buffer, count);
  TakeMessages(worker);
}

// Waits until a worker has sent something or ended, or timeout has passed,
// or an ending signal comes (another one, once the run ends by one), and
// takes in what came. False when the waiting itself failed.
bool WaitForWorkers(const timespec* timeout) {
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
    if (descriptors[i].revents != 0) ReadFromWorker(*owners[i]);
  return true;
}

// Prints the files that have ended, in order, up to the first that has
// not, or, with skipUnended, every one that has.
void PrintEndedFiles(const RunOptions& options, bool skipUnended) {
  for (; nextToPrint < batchFiles.size(); ++nextToPrint) {
    BatchFile& file = batchFiles[nextToPrint];
    if (!file.ended) {
      if (skipUnended) continue;
      return;
    }
    PrintAndRecordOutcome(options, inputFiles[nextToPrint], file.outcome);
    RecordInReport(options, inputFiles[nextToPrint],
                   NamesStandardInput(options, inputFiles[nextToPrint]), file.outcome);
    if (!Written(file.outcome)) allWritten = false;
    file.outcome = FileOutcome();
  }
}

// The workers were sent the signal; they are given a moment to end, which
// a second ending signal cuts short.
void GiveWorkersTimeToEnd() {
  const auto deadline = std::chrono::steady_clock::now() + kGraceAfterSignal;
  while (AnyWorkerRunning() && recordedSignalCount < 2) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= decltype(left)::zero()) return;
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left);
    const timespec timeout = {static_cast<time_t>(nanoseconds.count() / 1000000000),
                              static_cast<long>(nanoseconds.count() % 1000000000)};
    if (!WaitForWorkers(&timeout)) return;
  }
}

// Each worker removes its own temporary file as it dies of the signal; one
// that does not end in time, stopped in a debugger say, is killed. A file
// converted in this process leaves its own.
void EndRunBySignal(const RunOptions& options, int signalNumber) {
  RemovePendingTemporaryFile();
  for (const Worker& worker : workers) {
    if (worker.pid == 0) continue;
    kill(worker.pid, signalNumber);
    kill(worker.pid, SIGCONT);
  }
  GiveWorkersTimeToEnd();
  for (Worker& worker : workers) {
    if (worker.pid == 0) continue;
    kill(worker.pid, SIGKILL);
    ReapWorker(worker);
  }
  PrintEndedFiles(options, true);
  EndRunReport(SummaryOfRun(), signalNumber);
  ClearProgressLine();
}

// When no worker can take it, a file is converted here; an ending signal
// that comes before its document is in place ends the run without it.
void ConvertInThisProcess(const RunOptions& options, size_t file) {
  MarkStarted(file);
  batchFiles[file].outcome = ConvertInputFile(options, inputFiles[file], FoundByPattern(file));
  MarkEnded(file);
}

void StopWorkers() {
  for (Worker& worker : workers) {
    if (worker.pid == 0) continue;
    shutdown(worker.channel, SHUT_WR);
    ReapWorker(worker);
  }
}

void StartBatch(const RunOptions& options, size_t jobs) {
  workers.assign(jobs, Worker());
  batchFiles.assign(inputFiles.size(), BatchFile());
  firstUnstarted = 0;
  nextToPrint = 0;
  endedFiles = 0;
  allWritten = true;
  workersUsable = true;
  FindFollowedFiles(options);
  for (size_t i = 0; i < batchFiles.size(); ++i) {
    batchFiles[i].estimateFromSize = EstimatedMemoryOfInput(options, inputFiles[i]);
    batchFiles[i].memoryEstimate = batchFiles[i].estimateFromSize;
  }
  memoryKnownAtStart = AvailableMemory(memoryAtStart);
  EnableProgressOnTerminal(false);
  endRunInOneProcess = endBySignal;
  endBySignal = [&options](int signalNumber) { EndRunBySignal(options, signalNumber); };
}


void EndBatch() {
  StopWorkers();
  endBySignal = endRunInOneProcess;
  workers.clear();
  batchFiles.clear();
}

}  // namespace

bool FitsBesideRunningFiles(uint64_t estimate, uint64_t available,
                            const std::vector<RunningFileMemory>& running) {
  if (running.empty()) return true;
  uint64_t left = available;
  for (const RunningFileMemory& file : running) {
    const uint64_t toTake = file.estimate > file.resident ? file.estimate - file.resident : 0;
    if (toTake > left) return false;
    left -= toTake;
  }
  return estimate <= left;
}

size_t JobsToRun(const RunOptions& options, size_t fileCount) {
  const size_t jobs = options.jobCount == 0 ? UsableProcessors() : options.jobCount;
  return std::min(jobs, fileCount);
}

bool ConvertInputFilesInJobs(const RunOptions& options, size_t jobs) {
  RecordInputIdentities(options, inputFiles);
  RecordDocumentOwners(options, inputFiles);
  CheckOutputTree(options);
  StartBatch(options, jobs);
  while (nextToPrint < batchFiles.size()) {
    ActOnEndingSignal();
    HandOutFiles(options);
    if (RunningFiles() == 0) {
      const size_t file = NextFileToStart();
      if (file != kNoFile) ConvertInThisProcess(options, file);
    } else if (!WaitForWorkers(BatchProgressOnTerminal() ? &kBatchLineInterval : nullptr)) {
      WriteStandardError("nek2travix: the workers could not be waited for (" +
                         wxString(strerror(errno)) +
                         "); the files left are converted one after another\n");
      for (Worker& worker : workers)
        if (worker.pid != 0) DropWorker(worker);
    }
    PrintEndedFiles(options, false);
    ShowBatchLine(endedFiles, RunningFiles());
  }
  ClearProgressLine();
  const bool written = allWritten;
  EndBatch();
  return written;
}
