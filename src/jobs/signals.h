// How the process meets signals. An interrupt, a termination or a hang-up
// is only recorded by its handler, in every kind of process: a run
// without workers, a worker and the process that runs workers. Calls that
// wait are not restarted after such a signal; they fail with EINTR, and
// the process acts on the signal at the next point where it may: the
// checks a conversion makes as it reads and writes, each loop that
// retries an interrupted call, and the end of each file. There it drops
// the output it writes, says what has ended and dies of the signal. A
// file grown past the size limit and a console pipe whose reader is gone
// become write failures that the batch reports and outlives.
#ifndef NEK2TRAVIX_JOBS_SIGNALS_H_
#define NEK2TRAVIX_JOBS_SIGNALS_H_

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <functional>

// The first ending signal recorded, 0 while none was, and how many were
// (counted up to 2).
extern volatile sig_atomic_t recordedSignal;
extern volatile sig_atomic_t recordedSignalCount;

// Sets the handlers and the signal mask of the process: the ending signals
// are recorded, never blocked, and interrupt the call they come in; the
// size limit's signal and a broken pipe's are ignored. A signal that the
// process was started with ignored stays ignored. Called once as a run
// starts and once in each worker.
void InstallSignalHandlers();

// What the process does on a recorded ending signal: drop the output it
// writes, say what has ended and die of the signal. It must not return.
// Each kind of process sets its own; the one in place as a run starts
// removes the named temporary files being written and dies.
extern std::function<void(int signalNumber)> endBySignal;

// Calls endBySignal once an ending signal is recorded, unless the process
// already acts on one; returns at once otherwise.
void ActOnEndingSignal();

// True from the moment the process acts on an ending signal.
bool EndingBySignal();

// Waits through ppoll until one of descriptors is ready or timeout (null:
// none) has passed, as long as no more than signalsBefore ending signals
// have been recorded; -1 with errno EINTR once more have. The ending
// signals are blocked only from the look at the count to the wait, which
// lets them through: one that comes in between still cuts the wait short.
// Otherwise ppoll's result, an interrupted wait tried again.
int PollUnlessSignalled(int (*ppoll)(pollfd* descriptors, nfds_t count,
                                     const timespec* timeout, const sigset_t* mask),
                        pollfd* descriptors, nfds_t count, const timespec* timeout,
                        int signalsBefore);

// Ends the process by signalNumber, with its default action and the signal
// unblocked.
[[noreturn]] void DieBySignal(int signalNumber);

#endif  // NEK2TRAVIX_JOBS_SIGNALS_H_
