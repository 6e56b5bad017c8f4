#include "driver/signals.h"

#include <signal.h>

#include "document/output_file.h"

namespace {

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int kIgnoredSignals[] = {SIGXFSZ, SIGPIPE};

// The handler is reset to the default action on entry, so that the signal
// raised again, taken once this returns, ends the process as it would have.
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

void InstallSignalHandlers() {
  struct sigaction ending = {};
  ending.sa_handler = RemoveTemporaryFileAndDie;
  ending.sa_flags = SA_RESETHAND;
  sigemptyset(&ending.sa_mask);
  for (const int signalNumber : kEndingSignals) sigaddset(&ending.sa_mask, signalNumber);
  for (const int signalNumber : kEndingSignals) {
    if (!WasIgnored(signalNumber)) sigaction(signalNumber, &ending, nullptr);
  }
  struct sigaction ignored = {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  for (const int signalNumber : kIgnoredSignals) sigaction(signalNumber, &ignored, nullptr);
}
