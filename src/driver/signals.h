// How the process meets signals. In a process that converts files (a run
// without workers, or a worker), an interrupt, a termination or a hang-up
// removes the temporary file being written and clears the progress line
// before the process dies of the same signal. A process that runs workers
// only records such a signal and acts on it in its own time. A file grown
// past the size limit and a console pipe whose reader is gone become write
// failures that the batch reports and outlives.
#ifndef NEK2TRAVIX_DRIVER_SIGNALS_H_
#define NEK2TRAVIX_DRIVER_SIGNALS_H_

#include <signal.h>

// The first ending signal recorded since RecordEndingSignals, 0 while none
// was, and how many were.
extern volatile sig_atomic_t recordedSignal;
extern volatile sig_atomic_t recordedSignalCount;

// Sets the handlers of a process that converts files; call before the
// first output file is begun, and again in a new process to give it the
// same handlers. A signal that the process was started with ignored stays
// ignored.
void InstallSignalHandlers();

// From here on an ending signal is only recorded. A signal that is ignored
// stays ignored.
void RecordEndingSignals();

// The interrupt, the termination and the hang-up, as a set to block.
sigset_t EndingSignals();

// Ends the process by signalNumber, with its default action and the signal
// unblocked.
[[noreturn]] void DieBySignal(int signalNumber);

#endif  // NEK2TRAVIX_DRIVER_SIGNALS_H_
