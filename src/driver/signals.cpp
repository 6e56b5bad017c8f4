#include "driver/signals.h"

#include "document/output_file.h"

namespace {

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int kIgnoredSignals[] = {SIGXFSZ, SIGPIPE};

void RemoveTemporaryFileAndDie(int signalNumber) {
  RemovePendingTemporaryFile();
  raise(signalNumber);
}

bool WasIgnored(int signalNumber) {
  struct sigaction current;
  return sigaction(signalNumber, nullptr, &current) == 0 &&
         current.sa_handler == SIG_IGN;
}

}  // namespace

void HandleEndingSignals(void (*handler)(int signalNumber)) {
  struct sigaction ending = {};
  ending.sa_handler = handler;
  ending.sa_flags = SA_RESETHAND;
  ending.sa_mask = EndingSignals();
  for (const int signalNumber : kEndingSignals) {
    if (!WasIgnored(signalNumber)) sigaction(signalNumber, &ending, nullptr);
  }
}

sigset_t EndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signalNumber : kEndingSignals) sigaddset(&signals, signalNumber);
  return signals;
}

void InstallSignalHandlers() {
  HandleEndingSignals(RemoveTemporaryFileAndDie);
  struct sigaction ignored = {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  for (const int signalNumber : kIgnoredSignals) sigaction(signalNumber, &ignored, nullptr);
}
