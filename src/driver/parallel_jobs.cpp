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

#include <nlohmann/json.hpp>

#include "document/output_file.h"
#include "driver/command_line.h"
#include "driver/document_places.h"
#include "driver/file_conversion.h"
#include "driver/file_names.h"
#include "driver/machine_resources.h"
#include "driver/progress.h"
#include "driver/run_log.h"
#include "driver/run_report.h"
#include "driver/signals.h"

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
};

struct BatchFile {
  FileOutcome outcome;
  bool started = false;
  bool ended = false;
  // The peak memory its conversion may take.
  uint64_t memoryEstimate = 0;
  // Said before its outcome when the estimate exceeded all the memory
  // there was as it started.
  std::string memoryWarning;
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
// Set while the run ends by a signal: a worker that dies then is no
// failure of its file, which gets no line, as in a run without workers.
bool endingBySignal = false;
// The signal mask the run started with, and the same with the ending
// signals let through: the mask in which this process waits.
sigset_t startMask;
sigset_t waitMask;
// The highest descriptor of a channel this process has opened.
int highestChannel = -1;
// The memory there was when last measured, unless it could not be, and
// the estimates of the files running since.
bool memoryKnown = false;
uint64_t memoryMeasured = 0;
uint64_t memoryOfRunningFiles = 0;

void MeasureMemory() { memoryKnown = AvailableMemory(memoryMeasured); }

// A file fits when its estimate is no more than the memory measured less
// the estimates of the files running; with none running, every file fits.
bool FitsIntoMemory(const BatchFile& file) {
  if (!memoryKnown || memoryOfRunningFiles == 0) return true;
  return memoryOfRunningFiles <= memoryMeasured &&
         file.memoryEstimate <= memoryMeasured - memoryOfRunningFiles;
}
// In a worker, its end of its channel.
int workerChannel = -1;

size_t LastIndexOf(const std::unordered_map<std::string, size_t>& last, const std::string& name) {
  const auto found = last.find(name);
  return found == last.end() ? kNoFile : found->second;
}

// Each file waits for the last earlier file whose name or document path
// is its name or its document path.
void FindFollowedFiles() {
  std::unordered_map<std::string, size_t> lastOfName;
  std::unordered_map<std::string, size_t> lastOfDocument;
  for (size_t i = 0; i < batchFiles.size(); ++i) {
    const std::string name = NameBytes(inputFiles[i]);
    std::string document;
    std::string reason;
    DocumentPath(inputFiles[i], document, reason);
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
  memoryOfRunningFiles += file.memoryEstimate;
  if (memoryKnown)
    file.memoryWarning = MemoryWarning(inputFiles[index], file.memoryEstimate, memoryMeasured);
}

// The outcome arrives after the warning, which comes first unless the
// file was not converted, being up to date; the memory is measured again
// for the files still to start.
void MarkEnded(size_t index) {
  BatchFile& file = batchFiles[index];
  file.ended = true;
  ++endedFiles;
  std::vector<std::string>& lines = file.outcome.errorLines;
  if (file.outcome.status != FileStatus::kUpToDate && !file.memoryWarning.empty())
    lines.insert(lines.begin(), file.memoryWarning);
  memoryOfRunningFiles -= file.memoryEstimate;
  MeasureMemory();
}

// A file handed out again is no longer running.
void MarkUnstarted(size_t index) {
  BatchFile& file = batchFiles[index];
  file.started = false;
  file.memoryWarning.clear();
  memoryOfRunningFiles -= file.memoryEstimate;
  firstUnstarted = std::min(firstUnstarted, index);
}

// The first file in input order that may start; kNoFile when none may.
// A file held back lets those after it go first, up to a bound on how far
// ahead that looks, so that each call takes bounded time.
size_t NextFileToStart() {
  constexpr size_t kLookAhead = 1024;
  while (firstUnstarted < batchFiles.size() && batchFiles[firstUnstarted].started) ++firstUnstarted;
  const size_t end = std::min(batchFiles.size(), firstUnstarted + kLookAhead);
  for (size_t i = firstUnstarted; i < end; ++i)
    if (MayStart(batchFiles[i])) return i;
  return kNoFile;
}

bool ReceiveWhole(int channel, void* data, size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t count = workerCalls.receive(channel, bytes, size, 0);
    if (count < 0 && errno == EINTR) continue;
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
    if (count < 0 && errno == EINTR) continue;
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
  if (channel == kWorkerChannel && workerCalls.closeRange(kWorkerChannel + 1, ~0U, 0) == 0) return;
  for (int descriptor = kWorkerChannel; descriptor <= highestChannel; ++descriptor)
    if (descriptor != channel) close(descriptor);
}

// Tells the parent the named temporary file this worker is about to write.
// Should the message not go, the parent is gone or going; the worker
// removes the file itself on every end but a kill.
void TellTemporaryFile(const std::string& path) {
  SendWhole(workerChannel, TemporaryFileMessage(path));
}

// In the new process: it dies with this process's parent, converts each
// file it is handed and sends back the outcome, until its channel closes.
[[noreturn]] void RunWorker(int channel, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  InstallSignalHandlers();
  sigprocmask(SIG_SETMASK, &startMask, nullptr);
  KeepOnlyChannel(channel);
  workerChannel = channel;
  namedTemporaryFileHook = TellTemporaryFile;
  uint64_t file = 0;
  while (ReceiveWhole(channel, &file, sizeof file)) {
    if (file >= inputFiles.size()) _exit(1);
    const FileOutcome outcome = ConvertInputFile(inputFiles[file], FoundByPattern(file));
    if (!SendWhole(channel, OutcomeMessage(outcome))) _exit(1);
    ReleaseHeldSignals();
  }
  _exit(0);
}

bool StartWorker(Worker& worker) {
  int ends[2] = {-1, -1};
  if (workerCalls.socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  highestChannel = std::max({highestChannel, ends[0], ends[1]});
  fflush(stdout);
  const pid_t parent = getpid();
  const pid_t pid = workerCalls.fork();
  if (pid == 0) RunWorker(ends[1], parent);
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
  if (worker.fileIndex != kNoFile && !endingBySignal) {
    BatchFile& file = batchFiles[worker.fileIndex];
    MarkEnded(worker.fileIndex);
    file.outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - worker.handedOut).count();
    file.outcome.failureReason =
        "the conversion of " + NameBytes(inputFiles[worker.fileIndex]) +
        (reaped && WIFSIGNALED(status) ? " ended by signal " + std::to_string(WTERMSIG(status)) +
                                             " (" + strsignal(WTERMSIG(status)) + ")"
                                       : " ended without a result");
    file.outcome.errorLines.push_back("nek2travix: " + file.outcome.failureReason);
  }
  worker = Worker();
}

// Waits for a worker that has ended or is ending; true when it could.
bool WaitForEnd(const Worker& worker, int& status) {
  pid_t reaped = -1;
  do {
    reaped = workerCalls.waitpid(worker.pid, &status, 0);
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
  if (workerCalls.send(worker.channel, &index, sizeof index, MSG_NOSIGNAL) != sizeof index)
    return false;
  worker.fileIndex = file;
  worker.handedOut = std::chrono::steady_clock::now();
  MarkStarted(file);
  return true;
}

// Hands the next files to the idle workers, starting workers in free
// slots.
void HandOutFiles() {
  for (Worker& worker : workers) {
    if (!workersUsable) return;
    if (worker.fileIndex != kNoFile) continue;
    const size_t file = NextFileToStart();
    if (file == kNoFile) return;
    if (worker.pid == 0 && !StartWorker(worker)) {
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

// Waits, with the ending signals let through, until a worker has sent
// something or ended, or timeout has passed, and takes in what came. False
// when the waiting itself failed.
bool WaitForWorkers(const timespec* timeout) {
  std::vector<pollfd> descriptors;
  std::vector<Worker*> owners;
  for (Worker& worker : workers) {
    if (worker.pid == 0) continue;
    descriptors.push_back({worker.channel, POLLIN, 0});
    owners.push_back(&worker);
  }
  if (descriptors.empty()) return true;
  if (workerCalls.ppoll(descriptors.data(), descriptors.size(), timeout, &waitMask) < 0)
    return errno == EINTR;
  for (size_t i = 0; i < descriptors.size(); ++i)
    if (descriptors[i].revents != 0) ReadFromWorker(*owners[i]);
  return true;
}

// Prints the files that have ended, in order, up to the first that has
// not, or, with skipUnended, every one that has.
void PrintEndedFiles(bool skipUnended) {
  for (; nextToPrint < batchFiles.size(); ++nextToPrint) {
    BatchFile& file = batchFiles[nextToPrint];
    if (!file.ended) {
      if (skipUnended) continue;
      return;
    }
    PrintAndRecordOutcome(inputFiles[nextToPrint], file.outcome);
    RecordInReport(inputFiles[nextToPrint], file.outcome);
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
// that does not end in time, stopped in a debugger say, is killed.
[[noreturn]] void EndRunBySignal() {
  const int signalNumber = recordedSignal;
  endingBySignal = true;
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
  PrintEndedFiles(true);
  EndRunReport(SummaryOfRun(), signalNumber);
  fflush(stdout);
  ClearProgressLine();
  DieBySignal(signalNumber);
}

// When no worker can take it, a file is converted here, with the handlers
// of a run without workers.
void ConvertInThisProcess(size_t file) {
  InstallSignalHandlers();
  sigprocmask(SIG_SETMASK, &startMask, nullptr);
  MarkStarted(file);
  batchFiles[file].outcome = ConvertInputFile(inputFiles[file], FoundByPattern(file));
  MarkEnded(file);
  const sigset_t endingSignals = EndingSignals();
  sigprocmask(SIG_BLOCK, &endingSignals, nullptr);
  ReleaseHeldSignals();
  RecordEndingSignals();
}

void StopWorkers() {
  for (Worker& worker : workers) {
    if (worker.pid == 0) continue;
    shutdown(worker.channel, SHUT_WR);
    ReapWorker(worker);
  }
}

void StartBatch(size_t jobs) {
  workers.assign(jobs, Worker());
  batchFiles.assign(inputFiles.size(), BatchFile());
  firstUnstarted = 0;
  nextToPrint = 0;
  endedFiles = 0;
  allWritten = true;
  workersUsable = true;
  endingBySignal = false;
  FindFollowedFiles();
  for (size_t i = 0; i < batchFiles.size(); ++i)
    batchFiles[i].memoryEstimate = EstimatedMemoryOfInput(inputFiles[i]);
  memoryOfRunningFiles = 0;
  MeasureMemory();
  const sigset_t endingSignals = EndingSignals();
  sigprocmask(SIG_BLOCK, &endingSignals, &startMask);
  waitMask = startMask;
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
    if (sigismember(&endingSignals, signalNumber) == 1) sigdelset(&waitMask, signalNumber);
  RecordEndingSignals();
}

using Json = nlohmann::json;

// Each message is its size, in the bytes of a uint64_t, then a CBOR map
// with one key: the named temporary file a worker is about to write, or
// the outcome of the file it has converted. Texts and names are byte
// strings, since they need not be UTF-8.
const char kTemporaryFileKey[] = "temporary_file";
const char kOutcomeKey[] = "outcome";

uint64_t DocumentCounts::*const kCountFields[] = {
    &DocumentCounts::places,       &DocumentCounts::transitions,
    &DocumentCounts::coarsePlaces, &DocumentCounts::coarseTransitions,
    &DocumentCounts::arcs,         &DocumentCounts::comments,
    &DocumentCounts::graphics};

Json Bytes(const std::string& text) {
  return Json::binary(Json::binary_t::container_type(text.begin(), text.end()));
}

std::string Framed(const Json& record) {
  const std::vector<uint8_t> bytes = Json::to_cbor(record);
  const uint64_t size = bytes.size();
  std::string message(reinterpret_cast<const char*>(&size), sizeof size);
  message.append(bytes.begin(), bytes.end());
  return message;
}

// Each Take reads the value of key in record into its last argument; false
// when the record has no such value or one of another type.
bool TakeBytes(const Json& record, const char* key, std::string& text) {
  const auto found = record.find(key);
  if (found == record.end() || !found->is_binary()) return false;
  const Json::binary_t& bytes = found->get_binary();
  text.assign(bytes.begin(), bytes.end());
  return true;
}

bool TakeNumber(const Json& record, const char* key, uint64_t& number) {
  const auto found = record.find(key);
  if (found == record.end() || !found->is_number_unsigned()) return false;
  number = found->get<uint64_t>();
  return true;
}

bool TakeFlag(const Json& record, const char* key, bool& flag) {
  const auto found = record.find(key);
  if (found == record.end() || !found->is_boolean()) return false;
  flag = found->get<bool>();
  return true;
}

bool TakeSeconds(const Json& record, const char* key, double& seconds) {
  const auto found = record.find(key);
  if (found == record.end() || !found->is_number_float()) return false;
  seconds = found->get<double>();
  return true;
}

bool TakeLines(const Json& record, const char* key, std::vector<std::string>& lines) {
  const auto found = record.find(key);
  if (found == record.end() || !found->is_array()) return false;
  for (const Json& line : *found) {
    if (!line.is_binary()) return false;
    lines.emplace_back(line.get_binary().begin(), line.get_binary().end());
  }
  return true;
}

bool TakeCounts(const Json& record, const char* key, DocumentCounts& counts) {
  const auto found = record.find(key);
  if (found == record.end()) return false;
  if (found->is_null()) return true;
  if (!found->is_array() || found->size() != std::size(kCountFields)) return false;
  for (size_t i = 0; i < std::size(kCountFields); ++i) {
    if (!(*found)[i].is_number_unsigned()) return false;
    counts.*kCountFields[i] = (*found)[i].get<uint64_t>();
  }
  counts.built = true;
  return true;
}

bool TakeUnplaced(const Json& record, const char* key, std::optional<uint64_t>& unplaced) {
  const auto found = record.find(key);
  if (found == record.end()) return false;
  if (found->is_null()) return true;
  if (!found->is_number_unsigned()) return false;
  unplaced = found->get<uint64_t>();
  return true;
}

bool TakeOutcome(const Json& record, FileOutcome& outcome) {
  uint64_t status = 0;
  uint64_t line = 0;
  if (!record.is_object() || !TakeNumber(record, "status", status) || status >= kFileStatuses ||
      !TakeNumber(record, "failure_line", line))
    return false;
  outcome.status = static_cast<FileStatus>(status);
  outcome.failureLine = line;
  return TakeBytes(record, "console_name", outcome.consoleName) &&
         TakeBytes(record, "message", outcome.message) &&
         TakeFlag(record, "console_on_standard_error", outcome.consoleOnStandardError) &&
         TakeBytes(record, "failure_reason", outcome.failureReason) &&
         TakeBytes(record, "failed_path", outcome.failedPath) &&
         TakeLines(record, "error_lines", outcome.errorLines) &&
         TakeBytes(record, "output_path", outcome.outputPath) &&
         TakeCounts(record, "counts", outcome.counts) &&
         TakeNumber(record, "input_bytes", outcome.inputBytes) &&
         TakeNumber(record, "output_bytes", outcome.outputBytes) &&
         TakeSeconds(record, "seconds", outcome.seconds) &&
         TakeUnplaced(record, "unplaced", outcome.unplaced);
}

void EndBatch() {
  StopWorkers();
  InstallSignalHandlers();
  sigprocmask(SIG_SETMASK, &startMask, nullptr);
  workers.clear();
  batchFiles.clear();
}

}  // namespace

std::string TemporaryFileMessage(const std::string& path) {
  return Framed({{kTemporaryFileKey, Bytes(path)}});
}

std::string OutcomeMessage(const FileOutcome& outcome) {
  Json lines = Json::array();
  for (const std::string& line : outcome.errorLines) lines.push_back(Bytes(line));
  Json counts = nullptr;
  if (outcome.counts.built) {
    counts = Json::array();
    for (const auto count : kCountFields) counts.push_back(outcome.counts.*count);
  }
  return Framed({{kOutcomeKey,
                  {{"status", static_cast<uint64_t>(outcome.status)},
                   {"console_name", Bytes(outcome.consoleName)},
                   {"message", Bytes(outcome.message)},
                   {"console_on_standard_error", outcome.consoleOnStandardError},
                   {"failure_line", outcome.failureLine},
                   {"failure_reason", Bytes(outcome.failureReason)},
                   {"failed_path", Bytes(outcome.failedPath)},
                   {"error_lines", lines},
                   {"output_path", Bytes(outcome.outputPath)},
                   {"counts", counts},
                   {"input_bytes", outcome.inputBytes},
                   {"output_bytes", outcome.outputBytes},
                   {"seconds", outcome.seconds},
                   {"unplaced", outcome.unplaced ? Json(*outcome.unplaced) : Json(nullptr)}}}});
}

MessageTaking TakeWorkerMessage(std::string& received, WorkerMessage& message) {
  uint64_t size = 0;
  if (received.size() < sizeof size) return MessageTaking::kNotWhole;
  std::memcpy(&size, received.data(), sizeof size);
  if (size > received.size() - sizeof size) return MessageTaking::kNotWhole;
  const Json record = Json::from_cbor(received.begin() + sizeof size,
                                      received.begin() + sizeof size + size, true, false);
  received.erase(0, sizeof size + size);
  message = WorkerMessage();
  if (record.is_object() && record.size() == 1 && record.contains(kTemporaryFileKey)) {
    message.kind = WorkerMessage::Kind::kTemporaryFile;
    return TakeBytes(record, kTemporaryFileKey, message.temporaryFile) ? MessageTaking::kWhole
                                                                       : MessageTaking::kBroken;
  }
  const bool outcome = record.is_object() && record.size() == 1 && record.contains(kOutcomeKey) &&
                       TakeOutcome(record[kOutcomeKey], message.outcome);
  return outcome ? MessageTaking::kWhole : MessageTaking::kBroken;
}

size_t JobsToRun(size_t fileCount) {
  const size_t jobs = jobCount == 0 ? UsableProcessors() : jobCount;
  return std::min(jobs, fileCount);
}

bool ConvertInputFilesInJobs(size_t jobs) {
  RecordInputIdentities();
  RecordDocumentOwners();
  StartBatch(jobs);
  while (nextToPrint < batchFiles.size()) {
    if (recordedSignal != 0) EndRunBySignal();
    HandOutFiles();
    if (RunningFiles() == 0) {
      const size_t file = NextFileToStart();
      if (file != kNoFile) ConvertInThisProcess(file);
    } else if (!WaitForWorkers(BatchProgressOnTerminal() ? &kBatchLineInterval : nullptr)) {
      WriteStandardError("nek2travix: the workers could not be waited for (" +
                         wxString(strerror(errno)) +
                         "); the files left are converted one after another\n");
      for (Worker& worker : workers)
        if (worker.pid != 0) DropWorker(worker);
    }
    PrintEndedFiles(false);
    ShowBatchLine(endedFiles, RunningFiles());
  }
  ClearProgressLine();
  const bool written = allWritten;
  EndBatch();
  return written;
}
