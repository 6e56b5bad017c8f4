// How the process meets signals: an interrupt, a termination or a hang-up
// removes the temporary file being written before the process dies of the
// same signal; a file grown past the size limit and a console pipe whose
// reader is gone become write failures that the batch reports and outlives.
#ifndef NEK2TRAVIX_DRIVER_SIGNALS_H_
#define NEK2TRAVIX_DRIVER_SIGNALS_H_

// Sets the handlers; call before the first output file is begun. A signal
// that the process was started with ignored stays ignored.
void InstallSignalHandlers();

#endif  // NEK2TRAVIX_DRIVER_SIGNALS_H_
