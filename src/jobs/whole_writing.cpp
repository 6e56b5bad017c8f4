/*
 * Repeats write on the rest not yet taken, with done serving as both the loop's position and the
 * caller's result.
 */
#include "jobs/whole_writing.h"

#include <cerrno>

#include "jobs/signals.h"

WriteEnd WriteWhole(int descriptor, WriteCall write, const std::string& bytes, size_t& done) {
  // Empty bytes return kWhole with done 0, without calling write.
  for (done = 0; done < bytes.size();) {
    const ssize_t count = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (count > 0) {
      done += static_cast<size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) {
      if (recordedSignal != 0) return WriteEnd::kCutShort;
      continue;
    }
    if (count == 0) errno = EIO;
    return WriteEnd::kFailed;
  }
  return WriteEnd::kWhole;
}
