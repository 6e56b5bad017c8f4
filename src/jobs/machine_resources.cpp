#include "jobs/machine_resources.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const std::string kGroupRoot = "/sys/fs/cgroup";

// At or above this, a memory limit of a first-version hierarchy is the
// kernel's way of setting none (9223372036854771712 with pages of 4 KiB).
constexpr uint64_t kNoMemoryLimit = uint64_t{1} << 62;

bool ReadWholeFile(const char* path, std::string& text) {
  FILE* file = fopen(path, "re");
  if (file == nullptr) return false;
  text.clear();
  char block[4096];
  size_t count = 0;
  while ((count = fread(block, 1, sizeof block, file)) > 0) text.append(block, count);
  const bool read = ferror(file) == 0;
  return fclose(file) == 0 && read;
}

int CountAffinity() {
  cpu_set_t processors;
  if (sched_getaffinity(0, sizeof processors, &processors) == 0) return CPU_COUNT(&processors);
  return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t end = text.find(separator); end != std::string::npos;
       end = text.find(separator, start)) {
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

std::vector<std::string> Words(const std::string& text) {
  static const char kBlanks[] = " \t\n";
  std::vector<std::string> words;
  for (size_t start = text.find_first_not_of(kBlanks); start != std::string::npos;
       start = text.find_first_not_of(kBlanks, start)) {
    const size_t end = std::min(text.find_first_of(kBlanks, start), text.size());
    words.push_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

// Decimal digits only: no sign, no blank, nothing that overflows.
bool ParseNumber(const std::string& word, uint64_t& number) {
  if (word.empty()) return false;
  number = 0;
  for (const char character : word) {
    if (character < '0' || character > '9') return false;
    const unsigned digit = character - '0';
    if (number > (UINT64_MAX - digit) / 10) return false;
    number = number * 10 + digit;
  }
  return true;
}

bool ReadWords(const std::string& path, std::vector<std::string>& words) {
  std::string text;
  if (!resourceCalls.readText(path.c_str(), text)) return false;
  words = Words(text);
  return true;
}

// A file that holds one number alone, such as memory.max; "max" is none.
bool ReadNumberFile(const std::string& path, uint64_t& number) {
  std::vector<std::string> words;
  return ReadWords(path, words) && words.size() == 1 && ParseNumber(words[0], number);
}

// Rounded up: a quota of 1.5 periods lets the process keep two processors
// partly busy.
uint64_t ProcessorsOfQuota(uint64_t quota, uint64_t period) {
  return std::max<uint64_t>(1, quota / period + (quota % period != 0));
}

// cpu.max holds the quota and the period, "max" for the quota when there
// is none.
bool UnifiedCpuQuota(const std::string& directory, uint64_t& processors) {
  std::vector<std::string> words;
  uint64_t quota = 0;
  uint64_t period = 0;
  if (!ReadWords(directory + "/cpu.max", words) || words.size() != 2 ||
      !ParseNumber(words[0], quota) || !ParseNumber(words[1], period) || period == 0)
    return false;
  processors = ProcessorsOfQuota(quota, period);
  return true;
}

// A quota of -1 is none.
bool LegacyCpuQuota(const std::string& directory, uint64_t& processors) {
  uint64_t quota = 0;
  uint64_t period = 0;
  if (!ReadNumberFile(directory + "/cpu.cfs_quota_us", quota) ||
      !ReadNumberFile(directory + "/cpu.cfs_period_us", period) || period == 0)
    return false;
  processors = ProcessorsOfQuota(quota, period);
  return true;
}

uint64_t MemoryLeft(uint64_t limit, uint64_t usage) {
  return usage >= limit ? 0 : limit - usage;
}

bool UnifiedMemoryLeft(const std::string& directory, uint64_t& bytes) {
  uint64_t limit = 0;
  uint64_t usage = 0;
  if (!ReadNumberFile(directory + "/memory.max", limit) ||
      !ReadNumberFile(directory + "/memory.current", usage))
    return false;
  bytes = MemoryLeft(limit, usage);
  return true;
}

bool LegacyMemoryLeft(const std::string& directory, uint64_t& bytes) {
  uint64_t limit = 0;
  uint64_t usage = 0;
  if (!ReadNumberFile(directory + "/memory.limit_in_bytes", limit) ||
      limit >= kNoMemoryLimit ||
      !ReadNumberFile(directory + "/memory.usage_in_bytes", usage))
    return false;
  bytes = MemoryLeft(limit, usage);
  return true;
}

// What a control group may set for one resource, read from its directory
// in a unified hierarchy or in one of the first version, where the
// resource's controller is named.
struct GroupBound {
  const char* controller;
  bool (*unified)(const std::string& directory, uint64_t& bound);
  bool (*legacy)(const std::string& directory, uint64_t& bound);
};

const GroupBound kCpuQuota = {"cpu", UnifiedCpuQuota, LegacyCpuQuota};
const GroupBound kMemoryLeft = {"memory", UnifiedMemoryLeft, LegacyMemoryLeft};

struct GroupDirectory {
  std::string path;
  bool unified;
};

// The directory of the group at path below root, and of each group above
// it up to root itself.
void AddGroupAndAncestors(const std::string& root, std::string path, bool unified,
                          std::vector<GroupDirectory>& directories) {
  for (;;) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    directories.push_back({root + path, unified});
    if (path.empty()) return;
    path.resize(path.rfind('/'));
  }
}

// A line of /proc/self/cgroup is "ID:CONTROLLERS:PATH"; only the unified
// hierarchy has no controllers ("0::PATH"). A first-version hierarchy of
// several controllers, such as "cpu,cpuacct", is mounted under their
// joined names, and often under each name as well.
void AddGroupsOfLine(const std::string& line, const char* controller,
                     std::vector<GroupDirectory>& directories) {
  const size_t first = line.find(':');
  if (first == std::string::npos) return;
  const size_t second = line.find(':', first + 1);
  if (second == std::string::npos || line.compare(second + 1, 1, "/") != 0) return;
  const std::string controllers = line.substr(first + 1, second - first - 1);
  const std::string path = line.substr(second + 1);
  if (controllers.empty()) {
    AddGroupAndAncestors(kGroupRoot, path, true, directories);
    return;
  }
  std::vector<std::string> mountNames = Split(controllers, ',');
  if (std::find(mountNames.begin(), mountNames.end(), controller) == mountNames.end()) return;
  if (mountNames.size() > 1) mountNames.push_back(controllers);
  for (const std::string& name : mountNames)
    AddGroupAndAncestors(kGroupRoot + "/" + name, path, false, directories);
}

std::vector<GroupDirectory> GroupDirectoriesOf(const char* controller) {
  std::vector<GroupDirectory> directories;
  std::string text;
  if (!resourceCalls.readText("/proc/self/cgroup", text)) return directories;
  for (const std::string& line : Split(text, '\n'))
    AddGroupsOfLine(line, controller, directories);
  return directories;
}

// Lowers least to each bound that the process's groups and the groups
// above them set; true when one sets any.
bool LowerToGroupBounds(const GroupBound& bound, uint64_t& least) {
  bool found = false;
  for (const GroupDirectory& directory : GroupDirectoriesOf(bound.controller)) {
    uint64_t value = 0;
    if (!(directory.unified ? bound.unified : bound.legacy)(directory.path, value)) continue;
    least = std::min(least, value);
    found = true;
  }
  return found;
}

// A field of a file such as /proc/meminfo, "NAME: NUMBER kB" on a line of
// its own.
bool ReadKilobytesField(const std::string& path, const char* field, uint64_t& bytes) {
  std::string text;
  if (!resourceCalls.readText(path.c_str(), text)) return false;
  for (const std::string& line : Split(text, '\n')) {
    const std::vector<std::string> words = Words(line);
    uint64_t kilobytes = 0;
    if (words.size() != 3 || words[0] != field || words[2] != "kB" ||
        !ParseNumber(words[1], kilobytes) || kilobytes > UINT64_MAX / 1024)
      continue;
    bytes = kilobytes * 1024;
    return true;
  }
  return false;
}

}  // namespace

ResourceCalls resourceCalls = {ReadWholeFile, CountAffinity};

size_t UsableProcessors() {
  uint64_t processors = std::max(1, resourceCalls.affinityCount());
  LowerToGroupBounds(kCpuQuota, processors);
  return processors;
}

bool AvailableMemory(uint64_t& bytes) {
  uint64_t least = UINT64_MAX;
  const bool systemRead = ReadKilobytesField("/proc/meminfo", "MemAvailable:", least);
  const bool groupsRead = LowerToGroupBounds(kMemoryLeft, least);
  if (!systemRead && !groupsRead) return false;
  bytes = least;
  return true;
}

bool ResidentMemory(pid_t pid, uint64_t& bytes) {
  return ReadKilobytesField("/proc/" + std::to_string(pid) + "/status", "VmRSS:", bytes);
}
