// The processors and the memory left to the process, found from system
// files served by a fake: control groups of the unified hierarchy and of
// the first version, quotas and limits set above the process's own group,
// files that cannot be read or hold no number, and /proc/meminfo alone.
#include "jobs/machine_resources.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

using FileContents = std::map<std::string, std::string>;

const char kMemInfo[] = "/proc/meminfo";
const char kGroups[] = "/proc/self/cgroup";
// Of these fields only MemAvailable comes to 8 GiB: 8388608 kB times 1024 is 8589934592 bytes,
// which is k8GiB. The others have different values, so reading the wrong line would change the
// result.
const std::string kMemInfoOf8GiB =
    "MemTotal:       16384000 kB\n"
    "MemFree:         1000000 kB\n"
    "MemAvailable:    8388608 kB\n"
    "Buffers:          200000 kB\n";
constexpr uint64_t k8GiB = uint64_t{8} << 30;
constexpr uint64_t kMiB = uint64_t{1} << 20;

// Puts fakes in place of the two system calls for the length of one test. A test fills files and
// affinity, then calls the real functions, which find their figures there.
class MachineResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table is global to the process, so the real functions are kept here and put back in
    // TearDown. MachineResourceFiles uses that same table and needs the real reader in it.
    saved_ = resourceCalls;
    resourceCalls.readText = ReadFakeFile;
    resourceCalls.affinityCount = FakeAffinity;
  }
  void TearDown() override {
    resourceCalls = saved_;
    // The map is static and outlives the fixture object, so its contents would otherwise carry
    // over into the next test.
    files.clear();
  }

  // Static because ResourceCalls holds plain function pointers, which cannot carry a fixture
  // object; the fakes can only reach state that belongs to the class.
  static FileContents files;
  static int affinity;

 private:
  // A path missing from the map plays a file that cannot be opened: the result is false and text
  // keeps what it held. A row therefore makes a file unreadable just by leaving it out.
  static bool ReadFakeFile(const char* path, std::string& text) {
    const auto file = files.find(path);
    if (file == files.end()) return false;
    text = file->second;
    return true;
  }
  static int FakeAffinity() { return affinity; }

  ResourceCalls saved_{};
};

FileContents MachineResources::files;
int MachineResources::affinity = 0;

// Each row gives an affinity count and a set of files, and the expected count is the smaller of
// the affinity and the least quota found on the way up to the root. Files that are absent or do
// not parse set no bound.
TEST_F(MachineResources, ProcessorsAreTheAffinityBoundedByTheLeastQuotaAbove) {
  struct ProcessorCase {
    const char* name;
    // 0 stands in for a count that failed; UsableProcessors raises anything below 1 to 1 before it
    // looks at quotas.
    int affinity;
    FileContents files;
    size_t processors;
  };
  // For "/a/b/c" the group's own "max" is no number and gives nothing, "/a/b" gives 500000 /
  // 100000 = 5, "/a" gives 3 and the root has no file, so 16 drops to 3. A quota of 250000 is two
  // periods and a remainder, hence 3; a quota of 0 divides to 0 and is lifted to 1. With both
  // versions present, the unified group gives 5 and the cpu hierarchy 3, and the lesser wins.
  static const ProcessorCase kCases[] = {
      {"no control groups readable", 8, {}, 8},
      {"failed affinity count", 0, {}, 1},
      {"unified, no quota",
       8,
       {{kGroups, "0::/user.slice/job\n"},
        {"/sys/fs/cgroup/user.slice/job/cpu.max", "max 100000\n"}},
       8},
      {"unified, two processors",
       8,
       {{kGroups, "0::/job\n"}, {"/sys/fs/cgroup/job/cpu.max", "200000 100000\n"}},
       2},
      {"unified, one and a half rounded up",
       8,
       {{kGroups, "0::/job\n"}, {"/sys/fs/cgroup/job/cpu.max", "150000 100000\n"}},
       2},
      {"unified, a fifth of a processor",
       8,
       {{kGroups, "0::/job\n"}, {"/sys/fs/cgroup/job/cpu.max", "20000 100000\n"}},
       1},
      {"unified, quota above the affinity",
       4,
       {{kGroups, "0::/job\n"}, {"/sys/fs/cgroup/job/cpu.max", "1600000 100000\n"}},
       4},
      {"unified, the parent's quota is less",
       16,
       {{kGroups, "0::/a/b/c\n"},
        {"/sys/fs/cgroup/a/b/c/cpu.max", "max 100000\n"},
        {"/sys/fs/cgroup/a/b/cpu.max", "500000 100000\n"},
        {"/sys/fs/cgroup/a/cpu.max", "300000 100000\n"}},
       3},
      {"unified, the group's own quota is less",
       16,
       {{kGroups, "0::/a/b/\n"},
        {"/sys/fs/cgroup/a/b/cpu.max", "100000 100000\n"},
        {"/sys/fs/cgroup/a/cpu.max", "300000 100000\n"}},
       1},
      {"unified, text that is no quota",
       8,
       {{kGroups, "0::/job\n"},
        {"/sys/fs/cgroup/job/cpu.max", "200000\n"},
        {"/sys/fs/cgroup/cpu.max", "-100000 100000\n"}},
       8},
      {"unified, a period of 0",
       8,
       {{kGroups, "0::/job\n"}, {"/sys/fs/cgroup/job/cpu.max", "100000 0\n"}},
       8},
      {"first version, under the joined controller names",
       8,
       {{kGroups, "5:cpu,cpuacct:/job\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_quota_us", "250000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
       3},
      {"first version, under one controller's name",
       8,
       {{kGroups, "5:cpuacct,cpu:/job\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "200000\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_period_us", "100000\n"}},
       2},
      {"first version, -1 in the group and a quota at the root",
       8,
       {{kGroups, "1:cpu:/job\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "400000\n"},
        {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
       4},
      {"first version, the period cannot be read",
       8,
       {{kGroups, "1:cpu:/job\n"}, {"/sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "100000\n"}},
       8},
      {"first version, a quota of 0",
       8,
       {{kGroups, "1:cpu:/job\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "0\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_period_us", "100000\n"}},
       1},
      {"first version, a period of 0",
       8,
       {{kGroups, "1:cpu:/job\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "100000\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_period_us", "0\n"}},
       8},
      {"first version, a hierarchy without the cpu controller",
       8,
       {{kGroups, "3:cpuset:/job\n"},
        {"/sys/fs/cgroup/cpuset/job/cpu.cfs_quota_us", "100000\n"},
        {"/sys/fs/cgroup/cpuset/job/cpu.cfs_period_us", "100000\n"}},
       8},
      {"both versions, each consulted",
       8,
       {{kGroups, "9:name=systemd:/\n3:cpu:/job\n0::/job\n"},
        {"/sys/fs/cgroup/job/cpu.max", "500000 100000\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "300000\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_period_us", "100000\n"}},
       3},
  };
  for (const ProcessorCase& row : kCases) {
    SCOPED_TRACE(row.name);
    // Assigning the whole map drops the files of the row before, whose quotas could otherwise
    // bound this one.
    files = row.files;
    affinity = row.affinity;
    EXPECT_EQ(UsableProcessors(), row.processors);
  }
}

// The same walk over the groups as for processors, but each bound is a limit less its usage, and
// the figure from meminfo competes with them. Since either source may be missing, the rows also
// check which combinations still give a result.
TEST_F(MachineResources, MemoryIsTheLeastOfMemInfoAndEachGroupsLimitLessItsUsage) {
  struct MemoryCase {
    const char* name;
    FileContents files;
    bool read;
    // Compared only where read is true; the 0 in the failing rows is a filler.
    uint64_t bytes;
  };
  // With a parent that has less left, the group leaves 4096 - 1024 = 3072 MiB and its parent 2048
  // - 1536 = 512 MiB, so 512 MiB is expected. In the first-version row the limits of the group and
  // of the root are at or above 2^62 and are skipped, leaving 1024 - 100 = 924 MiB from the group
  // between them. Usage of 1200000 over a limit of 1000000 must give 0, where an unsigned
  // subtraction would wrap to a huge number.
  static const MemoryCase kCases[] = {
      {"meminfo alone", {{kMemInfo, kMemInfoOf8GiB}}, true, k8GiB},
      {"unified, no limit",
       {{kMemInfo, kMemInfoOf8GiB},
        {kGroups, "0::/job\n"},
        {"/sys/fs/cgroup/job/memory.max", "max\n"},
        {"/sys/fs/cgroup/job/memory.current", "104857600\n"}},
       true,
       k8GiB},
      {"unified, limit less usage below meminfo",
       {{kMemInfo, kMemInfoOf8GiB},
        {kGroups, "0::/job\n"},
        {"/sys/fs/cgroup/job/memory.max", std::to_string(1024 * kMiB) + "\n"},
        {"/sys/fs/cgroup/job/memory.current", std::to_string(256 * kMiB) + "\n"}},
       true,
       768 * kMiB},
      {"unified, limit less usage above meminfo",
       {{kMemInfo, kMemInfoOf8GiB},
        {kGroups, "0::/job\n"},
        {"/sys/fs/cgroup/job/memory.max", std::to_string(16 * 1024 * kMiB) + "\n"},
        {"/sys/fs/cgroup/job/memory.current", std::to_string(256 * kMiB) + "\n"}},
       true,
       k8GiB},
      {"unified, usage above the limit",
       {{kMemInfo, kMemInfoOf8GiB},
        {kGroups, "0::/job\n"},
        {"/sys/fs/cgroup/job/memory.max", "1000000\n"},
        {"/sys/fs/cgroup/job/memory.current", "1200000\n"}},
       true,
       0},
      {"unified, the parent has less left",
       {{kMemInfo, kMemInfoOf8GiB},
        {kGroups, "0::/a/b\n"},
        {"/sys/fs/cgroup/a/b/memory.max", std::to_string(4096 * kMiB) + "\n"},
        {"/sys/fs/cgroup/a/b/memory.current", std::to_string(1024 * kMiB) + "\n"},
        {"/sys/fs/cgroup/a/memory.max", std::to_string(2048 * kMiB) + "\n"},
        {"/sys/fs/cgroup/a/memory.current", std::to_string(1536 * kMiB) + "\n"}},
       true,
       512 * kMiB},
      {"unified, the usage cannot be read",
       {{kMemInfo, kMemInfoOf8GiB},
        {kGroups, "0::/job\n"},
        {"/sys/fs/cgroup/job/memory.max", "1000000\n"}},
       true,
       k8GiB},
      {"unified limit, meminfo cannot be read",
       {{kGroups, "0::/job\n"},
        {"/sys/fs/cgroup/job/memory.max", "3000000\n"},
        {"/sys/fs/cgroup/job/memory.current", "1000000\n"}},
       true,
       2000000},
      {"first version, a limit above the group",
       {{kMemInfo, kMemInfoOf8GiB},
        {kGroups, "4:memory:/process_api/e55299ad\n3:cpuset:/\n"},
        {"/sys/fs/cgroup/memory/process_api/e55299ad/memory.limit_in_bytes",
         "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/process_api/e55299ad/memory.usage_in_bytes", "6037504\n"},
        {"/sys/fs/cgroup/memory/process_api/memory.limit_in_bytes",
         std::to_string(1024 * kMiB) + "\n"},
        {"/sys/fs/cgroup/memory/process_api/memory.usage_in_bytes",
         std::to_string(100 * kMiB) + "\n"},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/memory.usage_in_bytes", "692293632\n"}},
       true,
       924 * kMiB},
      {"first version, no limit anywhere",
       {{kMemInfo, kMemInfoOf8GiB},
        {kGroups, "4:memory:/job\n"},
        {"/sys/fs/cgroup/memory/job/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/job/memory.usage_in_bytes", "6037504\n"}},
       true,
       k8GiB},
      {"meminfo without MemAvailable and no group",
       {{kMemInfo, "MemTotal:       16384000 kB\nMemFree:         1000000 kB\n"}},
       false,
       0},
      {"no limit in the unified group, meminfo cannot be read",
       {{kGroups, "0::/job\n"},
        {"/sys/fs/cgroup/job/memory.max", "max\n"},
        {"/sys/fs/cgroup/job/memory.current", "1000000\n"}},
       false,
       0},
      {"no limit in the first-version group, meminfo cannot be read",
       {{kGroups, "4:memory:/job\n"},
        {"/sys/fs/cgroup/memory/job/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/job/memory.usage_in_bytes", "6037504\n"}},
       false,
       0},
      {"nothing can be read", {}, false, 0},
  };
  for (const MemoryCase& row : kCases) {
    SCOPED_TRACE(row.name);
    files = row.files;
    // A value that no row expects, so that a failing call that still wrote to bytes would show.
    // AvailableMemory works on a local minimum and assigns bytes only once it has succeeded.
    const uint64_t untouched = 12345;
    uint64_t bytes = untouched;
    EXPECT_EQ(AvailableMemory(bytes), row.read);
    EXPECT_EQ(bytes, row.read ? row.bytes : untouched);
  }
}

// The reader behind the seam: files whose size the system gives as 0, as
// those of /proc, and files longer than one block are read whole.
TEST(MachineResourceFiles, DefaultReaderReadsWholeFilesAndFailsOnOthers) {
  TemporaryDirectory work;
  std::string longText;
  // The numbers 0 to 1999 with their line ends make 20 + 270 + 3600 + 5000 = 8890 bytes, two
  // blocks of 4096 and a rest of 698. As no two lines are alike, a block lost, repeated or out of
  // order would show.
  for (int line = 0; line < 2000; ++line) longText += std::to_string(line) + "\n";
  WriteFileBytes(work / "long", longText);
  // Starts with old text because the reader appends block by block; the comparison holds only if
  // it clears the string first.
  std::string text = "left over";
  ASSERT_TRUE(resourceCalls.readText((work / "long").c_str(), text));
  EXPECT_EQ(text, longText);

  std::ifstream cgroupStream("/proc/self/cgroup");
  // Stream buffer iterators keep blanks and line ends, so this second, independent read matches
  // the file byte for byte.
  const std::string cgroup{std::istreambuf_iterator<char>(cgroupStream),
                           std::istreambuf_iterator<char>()};
  // An empty file would equal the result of a reader that read nothing, so the comparison below
  // would prove little.
  ASSERT_FALSE(cgroup.empty());
  ASSERT_TRUE(resourceCalls.readText("/proc/self/cgroup", text));
  EXPECT_EQ(text, cgroup);

  EXPECT_FALSE(resourceCalls.readText((work / "missing").c_str(), text));
  // On Linux a directory can be opened for reading and fails only at the read itself, so this
  // reaches the reader's ferror check, while the missing file above stops at fopen.
  EXPECT_FALSE(resourceCalls.readText(work.path().c_str(), text));
}

// A process's resident memory, as its status file gives it; a process
// gone, or a file without the field or with a field that is no number, gives
// none.
TEST_F(MachineResources, ResidentMemoryIsReadFromTheStatusOfTheProcess) {
  struct ResidentCase {
    const char* name;
    std::string status;
    bool read;
    uint64_t bytes;
  };
  // A line counts only if it has exactly three words, the first being the whole field name and the
  // last "kB"; that passes over VmPeak and rejects pages. The largest row parses as a 64-bit
  // number, but times 1024 it would overflow, so it is refused instead of wrapping.
  const ResidentCase kCases[] = {
      {"a worker", "Name:\tnek2travix\nVmPeak:\t  900000 kB\nVmRSS:\t  123456 kB\n", true,
       uint64_t{123456} * 1024},
      {"none held", "VmRSS:\t       0 kB\n", true, 0},
      {"a kernel thread, without the field", "Name:\tkthreadd\nState:\tS\n", false, 0},
      {"no number", "VmRSS:\t  12x kB\n", false, 0},
      {"in pages", "VmRSS:\t  123456 pages\n", false, 0},
      {"too large", "VmRSS:\t18446744073709551615 kB\n", false, 0},
  };
  for (const ResidentCase& row : kCases) {
    SCOPED_TRACE(row.name);
    // The fake matches exact paths, so a row is read only if the pid was put into the path
    // correctly.
    files = {{"/proc/4321/status", row.status}};
    uint64_t bytes = 12345;
    EXPECT_EQ(ResidentMemory(4321, bytes), row.read);
    // On failure the starting value must still be there.
    EXPECT_EQ(bytes, row.read ? row.bytes : 12345);
    uint64_t other = 0;
    EXPECT_FALSE(ResidentMemory(4322, other)) << "the status of a process gone";
  }
}

}  // namespace
