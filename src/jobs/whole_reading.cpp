/*
 * Loops on read until it gives 0, appending each piece and sorting failures by errno into retry,
 * wait or give up.
 */
#include "jobs/whole_reading.h"

#include <cerrno>

#include "jobs/signals.h"

bool ReadToEnd(int descriptor, ReadCall read, PollCall poll, std::string& bytes) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count > 0) {
      bytes.append(buffer, static_cast<size_t>(count));
      continue;
    }
    if (count == 0) return true;
    if (errno == EINTR) {
      ActOnEndingSignal();
      continue;
    }
    if (errno != EAGAIN) return false;
    pollfd readable = {descriptor, POLLIN, 0};
    // Waits without a limit; whatever event poll reports, the next read tells bytes, end or error
    // apart.
    if (poll(&readable, 1, -1) >= 0) continue;
    if (errno != EINTR) return false;
    ActOnEndingSignal();
  }
}
