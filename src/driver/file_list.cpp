#include "driver/file_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/console.h"
#include "driver/file_names.h"
#include "driver/signals.h"

namespace {

int OpenForReading(const char* path, int flags) { return open(path, flags); }

}  // namespace

ListCalls listCalls = {OpenForReading, ::read, ::close};

namespace {

constexpr char kStandardInput[] = "-";

bool SayUnread(const std::string& path, int error) {
  WriteStandardError("nek2travix: " + NameFromBytes(path.c_str()) + ": " +
                     NameFromBytes(std::strerror(error)) + "\n");
  return false;
}

// False, with errno set, when the descriptor could not be read to its end.
bool ReadWhole(int descriptor, std::string& bytes) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = listCalls.read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
      ActOnEndingSignal();
      continue;
    }
    if (count < 0) return false;
    if (count == 0) return true;
    bytes.append(buffer, count);
  }
}

std::vector<std::string> SplitNames(const std::string& bytes, char separator) {
  std::vector<std::string> names;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find(separator, start);
    if (end == std::string::npos) end = bytes.size();
    if (end > start) names.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace

bool ReadFileList(const std::string& path, char separator, std::vector<std::string>& names) {
  names.clear();
  const bool standardInput = path == kStandardInput;
  const int descriptor =
      standardInput ? STDIN_FILENO : listCalls.open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return SayUnread(path, errno);
  std::string bytes;
  const bool read = ReadWhole(descriptor, bytes);
  const int error = errno;
  // Everything was read or nothing is kept: a failing close loses nothing.
  if (!standardInput) listCalls.close(descriptor);
  if (!read) return SayUnread(path, error);
  names = SplitNames(bytes, separator);
  return true;
}
