// How the process meets signals: an interrupt, a termination or a hang-up
// removes the temporary file being written before the process dies of the
// same signal; a file grown past the size limit and a console pipe whose
// reader is gone become write failures that the batch reports and outlives.
#ifndef NEK2TRAVIX_DRIVER_SIGNALS_H_
#define NEK2TRAVIX_DRIVER_SIGNALS_H_

#include <signal.h>

// Sets the handlers; call before the first output file is begun, and again
// in a new process to give it the same handlers. A signal that the process
// was started with ignored stays ignored.
void InstallSignalHandlers();

// Makes an interrupt, a termination or a hang-up call handler instead,
// with those three signals blocked and the default action back in place,
// so that the signal raised again in the handler ends the process once the
// handler returns. A signal that is ignored stays ignored.
void HandleEndingSignals(void (*handler)(int signalNumber));

// The interrupt, the termination and the hang-up, as a set to block.
sigset_t EndingSignals();

#endif  // NEK2TRAVIX_DRIVER_SIGNALS_H_
