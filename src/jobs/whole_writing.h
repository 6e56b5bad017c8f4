// Writing bytes whole onto a descriptor: a write that takes fewer bytes
// than it was given is followed by one of the rest, and an interrupted
// write is made again unless an ending signal has been recorded, which
// cuts the writing short for the caller to act on.
#ifndef NEK2TRAVIX_JOBS_WHOLE_WRITING_H_
#define NEK2TRAVIX_JOBS_WHOLE_WRITING_H_

#include <sys/types.h>

#include <cstddef>
#include <string>

using WriteCall = ssize_t (*)(int descriptor, const void* bytes, size_t size);

enum class WriteEnd { kWhole, kFailed, kCutShort };

// Writes bytes onto descriptor through write, done then how many of them
// it took. kFailed, with errno set (EIO for a write that took nothing),
// when a write failed; kCutShort when one was interrupted with an ending
// signal recorded.
WriteEnd WriteWhole(int descriptor, WriteCall write, const std::string& bytes, size_t& done);

#endif  // NEK2TRAVIX_JOBS_WHOLE_WRITING_H_
