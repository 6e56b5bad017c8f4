#include "driver/file_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <unordered_map>

#include "jobs/whole_reading.h"
#include "readers/file_names.h"
#include "records/console.h"

namespace {

// The system's open is variadic, so its address does not fit the two-argument pointer in
// ListCalls.
int OpenForReading(const char* path, int flags) { return open(path, flags); }

}  // namespace

ListCalls listCalls = {OpenForReading, ::read, ::poll, ::close};

namespace {

constexpr char kStandardInput[] = "-";

bool SayUnread(const std::string& path, int error) {
  SayOfPath(path, error);
  return false;
}

// The names of the last list read that hold a NUL byte, each with the
// place of the first line that holds it.
std::unordered_map<std::string, std::string> namesHoldingNul;

// The names of the list at path; a name of a list of lines that holds a
// NUL byte is noted with its line.
std::vector<std::string> SplitNames(const std::string& path, const std::string& bytes,
                                    char separator) {
  std::vector<std::string> names;
  size_t line = 1;
  for (size_t start = 0; start < bytes.size(); ++line) {
    size_t end = bytes.find(separator, start);
    if (end == std::string::npos) end = bytes.size();
    const std::string name = bytes.substr(start, end - start);
    if (!name.empty()) names.push_back(name);
    if (name.find('\0') != std::string::npos)
      namesHoldingNul.emplace(name, path + ":" + std::to_string(line));
    start = end + 1;
  }
  return names;
}

}  // namespace

bool ReadFileList(const std::string& path, char separator, std::vector<std::string>& names) {
  names.clear();
  namesHoldingNul.clear();
  const bool standardInput = path == kStandardInput;
  const int descriptor =
      standardInput ? STDIN_FILENO : listCalls.open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return SayUnread(path, errno);
  std::string bytes;
  const bool read = ReadToEnd(descriptor, listCalls.read, listCalls.poll, bytes);
  const int error = errno;
  // Everything was read or nothing is kept: a failing close loses nothing.
  if (!standardInput) listCalls.close(descriptor);
  if (!read) return SayUnread(path, error);
  names = SplitNames(path, bytes, separator);
  return true;
}

bool ListPlaceOfNameHoldingNul(const std::string& name, std::string& place) {
  const auto noted = namesHoldingNul.find(name);
  if (noted == namesHoldingNul.end()) return false;
  place = noted->second;
  return true;
}
