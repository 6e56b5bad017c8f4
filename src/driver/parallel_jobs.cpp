#include "driver/parallel_jobs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "document/output_file.h"
#include "driver/file_conversion.h"
#include "jobs/machine_resources.h"
#include "jobs/peak_estimate.h"
#include "jobs/signals.h"
#include "jobs/workers.h"
#include "places/document_places.h"
#include "places/input_identities.h"
#include "readers/file_names.h"
#include "records/progress.h"
#include "records/run_log.h"
#include "records/run_report.h"
#include "records/worker_record.h"

namespace {

// How often the batch line on a terminal is brought up to date at least.
constexpr timespec kBatchLineInterval = {0, 250 * 1000 * 1000};

struct BatchFile {
  const RunInput* input = nullptr;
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
// The memory there was at the start, against which every file's warning
// is given, and when last measured, unless it could not be.
bool memoryKnownAtStart = false;
uint64_t memoryAtStart = 0;
bool memoryKnown = false;
uint64_t memoryMeasured = 0;

// The memory there is now, and what each worker holds of it.
void MeasureMemory() {
  memoryKnown = AvailableMemory(memoryMeasured);
  for (Worker& worker : workers) MeasureResident(worker);
}

bool FitsIntoMemory(const BatchFile& file) {
  if (!memoryKnown) return true;
  std::vector<RunningFileMemory> running;
  for (const Worker& worker : workers)
    if (worker.fileIndex != kNoFile)
      running.push_back({batchFiles[worker.fileIndex].memoryEstimate, worker.resident});
  return FitsBesideRunningFiles(file.memoryEstimate, memoryMeasured, running);
}

size_t LastIndexOf(const std::unordered_map<std::string, size_t>& last,
                   const std::string& name) {
  const auto found = last.find(name);
  return found == last.end() ? kNoFile : found->second;
}

// Each file waits for the last earlier file whose name or document path
// is its name or its document path.
void FindFollowedFiles() {
  std::unordered_map<std::string, size_t> lastOfName;
  std::unordered_map<std::string, size_t> lastOfDocument;
  for (size_t i = 0; i < batchFiles.size(); ++i) {
    const std::string name = NameBytes(batchFiles[i].input->name);
    const std::string& document = batchFiles[i].input->documentPath;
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
    file.memoryWarning = MemoryWarning(file.input->name, file.estimateFromSize, memoryAtStart);
}

// The outcome arrives after the warning, which comes first unless the
// file was not converted, being up to date or unread.
void MarkEnded(size_t index) {
  BatchFile& file = batchFiles[index];
  file.ended = true;
  ++endedFiles;
  PutMemoryWarningFirst(file.outcome, file.memoryWarning);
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

// Tells the parent the named temporary file this worker is about to write.
// Should the message not go, the parent is gone or going; the worker
// removes the file itself on every end but a kill.
void TellTemporaryFile(const std::string& path) { TellParent(TemporaryFileMessage(path)); }

// Tells the parent the peak that the file just read is expected to take.
// Should the message not go, the outcome will not either.
void TellEstimate(const RunOptions& options, const wxTextFile& text, size_t fileLines) {
  TellParent(EstimateMessage(
      EstimatedPeakOfLines(CountLineKinds(text, fileLines), options.drawPictures)));
}

// What each worker does: convert each file it is handed and send back its
// outcome, telling the named temporary files it writes and the estimate of
// each file it has read on the way.
WorkerTask ConversionTask(const RunOptions& options) {
  WorkerTask task;
  task.start = [] {
    namedTemporaryFileHook = TellTemporaryFile;
    inputReadHook = TellEstimate;
  };
  task.convert = [&options](uint64_t file, std::string& frame) {
    if (file >= batchFiles.size()) return false;
    frame = OutcomeMessage(ConvertInputFile(options, *batchFiles[file].input));
    return true;
  };
  return task;
}

// A file whose worker ended before it sent the outcome has failed, and says
// how, unless the run is ending by a signal.
void FailUnconvertedFile(const WorkerEnd& end) {
  if (end.fileIndex == kNoFile || EndingBySignal()) return;
  BatchFile& file = batchFiles[end.fileIndex];
  MarkEnded(end.fileIndex);
  file.outcome.seconds = end.seconds;
  file.outcome.failureReason = "the conversion of " + NameBytes(file.input->name) + end.how;
  file.outcome.errorLines.push_back({"nek2travix: " + file.outcome.failureReason});
}

// A worker that cannot be used any more is ended; the file it was handed,
// if any, is handed out again, and no more workers are started.
void DropWorker(Worker& worker) {
  if (worker.fileIndex != kNoFile) {
    MarkUnstarted(worker.fileIndex);
    worker.fileIndex = kNoFile;
  }
  workersUsable = false;
  EndWorker(worker);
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
    if (worker.pid == 0 && !StartWorker(worker, ConversionTask(options))) {
      workersUsable = false;
      return;
    }
    if (HandOut(worker, file))
      MarkStarted(file);
    else
      DropWorker(worker);
  }
}

size_t RunningFiles() {
  return std::count_if(workers.begin(), workers.end(),
                       [](const Worker& worker) { return worker.fileIndex != kNoFile; });
}

// Takes in the whole messages received from a worker for the file it
// converts. A worker whose record does not parse cannot be used: it is
// killed, and the file it converted has ended without a result.
void TakeMessages(Worker& worker) {
  WorkerMessage message;
  while (worker.fileIndex != kNoFile) {
    const MessageTaking taking = TakeWorkerMessage(worker.received, message);
    if (taking == MessageTaking::kNotWhole) return;
    if (taking == MessageTaking::kBroken) {
      FailUnconvertedFile(KillAndReap(worker));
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
void HearFromWorker(Worker& worker) {
  switch (Hear(worker)) {
    case Hearing::kReceived:
      TakeMessages(worker);
      return;
    case Hearing::kInterrupted:
      return;
    case Hearing::kClosed:
      FailUnconvertedFile(ReapWorker(worker));
      return;
    case Hearing::kFailed:
      DropWorker(worker);
      return;
  }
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
    PrintAndRecordOutcome(options, *file.input, file.outcome);
    RecordInReport(options, *file.input, file.outcome);
    if (!Written(file.outcome)) allWritten = false;
    file.outcome = FileOutcome();
  }
}

// Each worker removes its own temporary file as it dies of the signal; one
// that does not end in time, stopped in a debugger say, is killed. A file
// converted in this process leaves its own.
void EndRunBySignal(const RunOptions& options, int signalNumber) {
  RemovePendingTemporaryFile();
  EndWorkersBySignal(workers, signalNumber, HearFromWorker);
  PrintEndedFiles(options, true);
  EndRunReport(SummaryOfRun(), signalNumber);
  ClearProgressLine();
}

// When no worker can take it, a file is converted here; an ending signal
// that comes before its document is in place ends the run without it.
void ConvertInThisProcess(const RunOptions& options, size_t file) {
  MarkStarted(file);
  batchFiles[file].outcome = ConvertInputFile(options, *batchFiles[file].input);
  MarkEnded(file);
}

void StartBatch(const RunOptions& options, const std::vector<RunInput>& inputs, size_t jobs) {
  workers.assign(jobs, Worker());
  batchFiles.assign(inputs.size(), BatchFile());
  firstUnstarted = 0;
  nextToPrint = 0;
  endedFiles = 0;
  allWritten = true;
  workersUsable = true;
  for (size_t i = 0; i < batchFiles.size(); ++i) batchFiles[i].input = &inputs[i];
  FindFollowedFiles();
  for (size_t i = 0; i < batchFiles.size(); ++i) {
    batchFiles[i].estimateFromSize = EstimatedMemoryOfInput(options, inputs[i]);
    batchFiles[i].memoryEstimate = batchFiles[i].estimateFromSize;
  }
  memoryKnownAtStart = AvailableMemory(memoryAtStart);
  EnableProgressOnTerminal(false);
  endRunInOneProcess = endBySignal;
  endBySignal = [&options](int signalNumber) { EndRunBySignal(options, signalNumber); };
}

void EndBatch() {
  CloseWorkers(workers);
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

bool ConvertInputFilesInJobs(const RunOptions& options, const std::vector<RunInput>& inputs,
                             size_t jobs) {
  RecordInputIdentities(options, inputs);
  RecordDocumentOwners(options, inputs);
  CheckOutputTree(options, inputs);
  StartBatch(options, inputs, jobs);
  while (nextToPrint < batchFiles.size()) {
    ActOnEndingSignal();
    HandOutFiles(options);
    if (RunningFiles() == 0) {
      const size_t file = NextFileToStart();
      if (file != kNoFile) ConvertInThisProcess(options, file);
    } else if (!WaitForWorkers(workers, BatchProgressOnTerminal() ? &kBatchLineInterval : nullptr,
                               HearFromWorker)) {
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
