/*
 * Turns ending signals into recorded state that ordinary code acts on later. RecordSignal notes
 * the first signal and a count, ActOnEndingSignal reads that state where the caller chooses and
 * runs endBySignal, and PollUnlessSignalled compares the count around a wait.
 * InstallSignalHandlers has to run first, or nothing is recorded.
 */
#include "jobs/signals.h"

#include <unistd.h>

#include <cerrno>

#include "document/output_file.h"

volatile sig_atomic_t recordedSignal = 0;
volatile sig_atomic_t recordedSignalCount = 0;

namespace {

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int kIgnoredSignals[] = {SIGXFSZ, SIGPIPE};

bool endingBySignal = false;

void RecordSignal(int signalNumber) {
  // The first signal is kept: SIGHUP followed by SIGTERM ends the process by SIGHUP.
  if (recordedSignal == 0) recordedSignal = signalNumber;
  if (recordedSignalCount < 2) recordedSignalCount = recordedSignalCount + 1;
}

bool WasIgnored(int signalNumber) {
  struct sigaction current;
  return sigaction(signalNumber, nullptr, &current) == 0 &&
         current.sa_handler == SIG_IGN;
}

[[noreturn]] void RemoveTemporaryFilesAndDie(int signalNumber) {
  RemovePendingTemporaryFile();
  DieBySignal(signalNumber);
}

}  // namespace

std::function<void(int signalNumber)> endBySignal = RemoveTemporaryFilesAndDie;

void InstallSignalHandlers() {
  struct sigaction ending = {};
  ending.sa_handler = RecordSignal;
  sigemptyset(&ending.sa_mask);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  for (const int signalNumber : kEndingSignals) {
    // Blocks the other ending signals while the handler runs, so none can interrupt RecordSignal
    // between its two updates.
    sigaddset(&ending.sa_mask, signalNumber);
    sigaddset(&unblocked, signalNumber);
  }
  for (const int signalNumber : kEndingSignals)
    if (!WasIgnored(signalNumber)) sigaction(signalNumber, &ending, nullptr);
  struct sigaction ignored = {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  for (const int signalNumber : kIgnoredSignals) sigaction(signalNumber, &ignored, nullptr);
  sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
}

void ActOnEndingSignal() {
  if (recordedSignal == 0 || endingBySignal) return;
  // Set before the call, so an ActOnEndingSignal reached from within endBySignal returns at once.
  endingBySignal = true;
  endBySignal(recordedSignal);
  // Ends the process even when endBySignal returns.
  DieBySignal(recordedSignal);
}

bool EndingBySignal() { return endingBySignal; }

int PollUnlessSignalled(int (*ppoll)(pollfd* descriptors, nfds_t count,
                                     const timespec* timeout, const sigset_t* mask),
                        pollfd* descriptors, nfds_t count, const timespec* timeout,
                        int signalsBefore) {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signalNumber : kEndingSignals) sigaddset(&ending, signalNumber);
  for (;;) {
    sigset_t waiting;
    sigprocmask(SIG_BLOCK, &ending, &waiting);
    // With signalsBefore 1, a count of 2 returns here without polling; a signal that comes after
    // this look stays pending until ppoll puts the waiting mask in place.
    if (recordedSignalCount > signalsBefore) {
      sigprocmask(SIG_SETMASK, &waiting, nullptr);
      errno = EINTR;
      return -1;
    }
    const int ready = ppoll(descriptors, count, timeout, &waiting);
    // Saved because restoring the mask may change errno.
    const int error = errno;
    sigprocmask(SIG_SETMASK, &waiting, nullptr);
    errno = error;
    if (ready >= 0 || error != EINTR || recordedSignalCount > signalsBefore) return ready;
  }
}

void DieBySignal(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  // If the signal is blocked, it stays pending here and is delivered by the unblocking below.
  raise(signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // Reached only when the signal's default action does not end a process.
  _exit(128 + signalNumber);
}
