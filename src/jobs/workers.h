// The worker processes of a batch: starting each as a copy of this process
// that dies with it, keeps only its channel and runs a task over the file
// indices it is handed; the bytes that go both ways on the channels;
// waiting on the channels and on the workers' ends; and ending a worker,
// told first and killed when it does not end in time, with the named
// temporary files it said it writes removed. What the bytes mean and which
// file goes to which worker is the batch's.
#ifndef NEK2TRAVIX_JOBS_WORKERS_H_
#define NEK2TRAVIX_JOBS_WORKERS_H_

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The system calls through which workers are started, fed, heard and
// reaped; a test replaces one to make it fail or to change how it behaves.
struct WorkerCalls {
  pid_t (*fork)();
  int (*socketpair)(int domain, int type, int protocol, int ends[2]);
  int (*duplicate)(int descriptor, int toDescriptor);
  int (*closeRange)(unsigned first, unsigned last, int flags);
  ssize_t (*send)(int socket, const void* bytes, size_t size, int flags);
  ssize_t (*receive)(int socket, void* bytes, size_t size, int flags);
  int (*ppoll)(pollfd* descriptors, nfds_t count, const timespec* timeout,
               const sigset_t* mask);
  pid_t (*waitpid)(pid_t pid, int* status, int options);
};

extern WorkerCalls workerCalls;

// No file: a worker that is idle.
constexpr size_t kNoFile = SIZE_MAX;

// How long workers are given to end once told to, before they are killed.
constexpr auto kGraceAfterSignal = std::chrono::seconds(1);

struct Worker {
  // 0 when the slot is free.
  pid_t pid = 0;
  // This process's end of the worker's socket: file indices go out on it,
  // the worker's frames come back.
  int channel = -1;
  // The index of the file it converts; kNoFile when idle.
  size_t fileIndex = kNoFile;
  // When it was handed that file.
  std::chrono::steady_clock::time_point handedOut;
  // The named temporary files it said it writes for that file: a document
  // and the picture beside it.
  std::vector<std::string> temporaryFiles;
  // Bytes received from it and not yet taken.
  std::string received;
  // Its resident memory when memory was last measured.
  uint64_t resident = 0;
};

// What a worker does, in the new process: start once, then for each file
// index it is handed, convert it into the frame to send back; false for an
// index that names no file, which ends the worker.
struct WorkerTask {
  std::function<void()> start;
  std::function<bool(uint64_t file, std::string& frame)> convert;
};

// Starts a worker in worker's free slot; false when it could not be. The
// new process dies with this one, keeps its channel as descriptor 3 and no
// descriptor above it, records the ending signals and ends by one without
// a word, its named temporary files removed. It runs task over each index it
// receives, sending back each frame whole, until its channel closes; an
// ending signal ends it once the frame of the file it converted is sent.
bool StartWorker(Worker& worker, const WorkerTask& task);

// In a worker, sends frame whole to the process that runs it; false when
// it did not go, the parent being gone or going, or an ending signal cut
// the sending short.
bool TellParent(const std::string& frame);

// Hands file to an idle worker; false when the index did not go whole.
bool HandOut(Worker& worker, size_t file);

// Takes the resident memory of the worker in its slot, 0 when it cannot.
void MeasureResident(Worker& worker);

// Receives what one call gives into worker.received: kReceived when bytes
// came, kInterrupted when a signal cut the call short, kClosed when the
// worker closed its channel and kFailed when the channel cannot be read.
enum class Hearing { kReceived, kInterrupted, kClosed, kFailed };
Hearing Hear(Worker& worker);

// Waits until a worker has sent something or closed its channel, or
// timeout (null: none) has passed, or an ending signal comes (another one,
// once the process ends by one), and calls hear for each worker whose
// channel is ready. False when the waiting itself failed.
bool WaitForWorkers(std::vector<Worker>& workers, const timespec* timeout,
                    const std::function<void(Worker& worker)>& hear);

// A worker ended and freed from its slot: the file it left unconverted,
// kNoFile when it was idle, the seconds since that file was handed out,
// and how the conversion ended, as " ended by signal 9 (Killed)" or
// " ended without a result".
struct WorkerEnd {
  size_t fileIndex = kNoFile;
  double seconds = 0;
  std::string how;
};

// Waits for a worker that has ended or is ending, then frees its slot. An
// ending signal that cuts the wait short is acted on first.
WorkerEnd ReapWorker(Worker& worker);

// Kills a worker that sent what it never sends, and reaps it.
WorkerEnd KillAndReap(Worker& worker);

// Tells an idle worker to end, so that it removes its temporary files, kills
// it when it has not ended within kGraceAfterSignal, and reaps it.
void EndWorker(Worker& worker);

// Sends signalNumber to every worker, gives them kGraceAfterSignal to end,
// hearing them meanwhile, which a second ending signal cuts short, then
// kills and reaps those left.
void EndWorkersBySignal(std::vector<Worker>& workers, int signalNumber,
                        const std::function<void(Worker& worker)>& hear);

// Closes the channel towards each idle worker, which then ends, and reaps
// them.
void CloseWorkers(std::vector<Worker>& workers);

#endif  // NEK2TRAVIX_JOBS_WORKERS_H_
