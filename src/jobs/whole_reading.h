// Reading a descriptor to its end, whatever it is open on: a read that
// returns fewer bytes than asked for is not the end, an interrupted read
// is made again, and a descriptor that was handed over non-blocking is
// waited for until it has bytes or ends.
#ifndef NEK2TRAVIX_JOBS_WHOLE_READING_H_
#define NEK2TRAVIX_JOBS_WHOLE_READING_H_

#include <poll.h>
#include <sys/types.h>

#include <string>

using ReadCall = ssize_t (*)(int descriptor, void* bytes, size_t size);
using PollCall = int (*)(pollfd* descriptors, nfds_t count, int timeout);

// Appends to bytes everything that read gives for descriptor until it
// gives 0, waiting through poll whenever it would block. False, with
// errno set, when a read or a wait failed; bytes then holds what came
// before it.
bool ReadToEnd(int descriptor, ReadCall read, PollCall poll, std::string& bytes);

#endif  // NEK2TRAVIX_JOBS_WHOLE_READING_H_
