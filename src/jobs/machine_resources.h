// What the machine leaves this process: the processors it may run on and
// the memory it may still take, each bounded by the control groups it
// belongs to and by those above them, and the memory another process
// holds.
#ifndef NEK2TRAVIX_JOBS_MACHINE_RESOURCES_H_
#define NEK2TRAVIX_JOBS_MACHINE_RESOURCES_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The reads of the system behind every figure; a test replaces them to
// give any contents.
struct ResourceCalls {
  // Reads the whole of a small file such as /proc/self/cgroup into text;
  // false when it cannot be opened or read.
  bool (*readText)(const char* path, std::string& text);
  // The processors this process may run on, as nproc counts them.
  int (*affinityCount)();
};

extern ResourceCalls resourceCalls;

// The processors this process may run on, no more than the least CPU
// quota of its control groups allows, rounded up; at least 1.
size_t UsableProcessors();

// The memory this process may still take: the least of MemAvailable in
// /proc/meminfo and, for each memory control group at and above the
// process that has a limit, that limit less its usage (0 when the usage
// is above it). False when neither MemAvailable nor any group's limit and
// usage could be read; a group without a limit gives no figure.
bool AvailableMemory(uint64_t& bytes);

// The resident memory of the process pid, from /proc/PID/status; false
// when it cannot be read, the process being gone say.
bool ResidentMemory(pid_t pid, uint64_t& bytes);

#endif  // NEK2TRAVIX_JOBS_MACHINE_RESOURCES_H_
