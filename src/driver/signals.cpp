#include "driver/signals.h"

#include <unistd.h>

#include "document/output_file.h"
#include "driver/progress.h"

volatile sig_atomic_t recordedSignal = 0;
volatile sig_atomic_t recordedSignalCount = 0;

namespace {

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int kIgnoredSignals[] = {SIGXFSZ, SIGPIPE};

void RemoveTemporaryFileAndDie(int signalNumber) {
  RemovePendingTemporaryFile();
  ClearProgressLineInHandler();
  raise(signalNumber);
}

void RecordSignal(int signalNumber) {
  if (recordedSignal == 0) recordedSignal = signalNumber;
  if (recordedSignalCount < 2) recordedSignalCount = recordedSignalCount + 1;
}

bool WasIgnored(int signalNumber) {
  struct sigaction current;
  return sigaction(signalNumber, nullptr, &current) == 0 &&
         current.sa_handler == SIG_IGN;
}

// The signals are blocked while handler runs; with reset set the default
// action is back in place when it starts, so that a signal it raises ends
// the process once it returns.
void HandleEndingSignals(void (*handler)(int signalNumber), bool reset) {
  struct sigaction ending = {};
  ending.sa_handler = handler;
  ending.sa_flags = reset ? SA_RESETHAND : 0;
  ending.sa_mask = EndingSignals();
  for (const int signalNumber : kEndingSignals) {
    if (!WasIgnored(signalNumber)) sigaction(signalNumber, &ending, nullptr);
  }
}

}  // namespace

sigset_t EndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signalNumber : kEndingSignals) sigaddset(&signals, signalNumber);
  return signals;
}

void InstallSignalHandlers() {
  HandleEndingSignals(RemoveTemporaryFileAndDie, true);
  struct sigaction ignored = {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  for (const int signalNumber : kIgnoredSignals) sigaction(signalNumber, &ignored, nullptr);
}

void RecordEndingSignals() {
  recordedSignal = 0;
  recordedSignalCount = 0;
  HandleEndingSignals(RecordSignal, false);
}

void DieBySignal(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  raise(signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // Reached only when the signal's default action does not end a process.
  _exit(128 + signalNumber);
}
