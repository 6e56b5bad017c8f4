// A run with workers in a memory control group of 256 MiB over nets whose
// peaks add up to two and a half times that: every file is converted, none
// killed for memory, and the workers still convert several at once, which
// the log shows as the files' times adding up to more than the run's.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/program_runner.h"

namespace {

constexpr uint64_t kGroupBytes = uint64_t{256} << 20;

bool WriteSmallFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  file.close();
  return static_cast<bool>(file);
}

// The line of /proc/self/cgroup for the hierarchy named ("" for the unified
// one), its path.
bool OwnGroupPath(const std::string& controllers, std::string& path) {
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    const size_t first = line.find(':');
    const size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    if (line.substr(first + 1, second - first - 1) != controllers) continue;
    path = line.substr(second + 1);
    if (path == "/") path.clear();
    return true;
  }
  return false;
}

// A memory control group made for the test and removed after it: a child
// of the process's own group in the unified hierarchy, limited by
// memory.max, or, where that has no memory controller, in the first
// version's, limited by memory.limit_in_bytes.
class MemoryGroup {
 public:
  bool Make(std::string& why) {
    const std::string name = "/nek2travix-test-" + std::to_string(getpid());
    std::string own;
    if (OwnGroupPath("", own) && TryMake("/sys/fs/cgroup" + own + name, "memory.max")) return true;
    if (OwnGroupPath("memory", own) &&
        TryMake("/sys/fs/cgroup/memory" + own + name, "memory.limit_in_bytes"))
      return true;
    why = "no memory control group can be made here (it takes root and a memory controller)";
    return false;
  }
  ~MemoryGroup() {
    if (!directory_.empty()) rmdir(directory_.c_str());
  }
  const std::string& directory() const { return directory_; }

 private:
  bool TryMake(const std::string& directory, const char* limitFile) {
    if (mkdir(directory.c_str(), 0755) != 0) return false;
    struct stat limit;
    if (stat((directory + "/" + limitFile).c_str(), &limit) == 0 &&
        WriteSmallFile(directory + "/" + limitFile, std::to_string(kGroupBytes))) {
      directory_ = directory;
      return true;
    }
    rmdir(directory.c_str());
    return false;
  }

  std::string directory_;
};

TEST(MemoryGroup, WorkersFillTheGroupWithoutBeingKilled) {
#ifdef NEK2TRAVIX_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory is no part of the estimate";
#endif
  MemoryGroup group;
  std::string why;
  if (!group.Make(why)) GTEST_SKIP() << why;
  TemporaryDirectory work;
  const std::string generator = std::string("python3 ") + NEK2TRAVIX_BENCH + "/generate_net.py";
  ASSERT_EQ(std::system((generator + " --nodes 500 " + work / "probe.nek").c_str()), 0);
  const MeasuredRun probe = RunConverterMeasured(work.path(), {"--svg", "probe.nek"});
  ASSERT_EQ(probe.result.exitStatus, 0) << probe.result.standardError;
  const uint64_t peak = uint64_t(probe.maxResidentKilobytes) * 1024;
  const int count = static_cast<int>(std::ceil(2.5 * kGroupBytes / peak));
  RecordProperty("nets", std::to_string(count));
  RecordProperty("peak kB of one", std::to_string(probe.maxResidentKilobytes));
  ASSERT_EQ(std::system((generator + " --nodes 500 --batch " + std::to_string(count) + " " +
                         work / "nets")
                            .c_str()),
            0);

  std::vector<std::string> arguments = {"-j", "8", "--svg", "--log", "run.log"};
  for (int i = 0; i < count; ++i) {
    char name[32];
    snprintf(name, sizeof name, "nets/tiny%04d.nek", i);
    arguments.push_back(name);
  }
  const ProgramResult run = RunConverterAfterShell(
      work.path(), "echo $$ > " + group.directory() + "/cgroup.procs || exit 99", arguments);

  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  // Only the picture's own words: no worker killed, no file short of
  // memory.
  for (const std::string& line : Lines(run.standardError))
    EXPECT_NE(line.find("could not be placed"), std::string::npos) << line;
  double fileSeconds = 0;
  double runSeconds = 0;
  int written = 0;
  std::ifstream log(work / "run.log");
  for (std::string line; std::getline(log, line);) {
    const nlohmann::json entry = nlohmann::json::parse(line);
    if (entry["type"] == "summary") {
      runSeconds = entry["seconds"];
      continue;
    }
    fileSeconds += entry["seconds"].get<double>();
    if (entry["status"] == "written") ++written;
  }
  EXPECT_EQ(written, count);
  for (int i = 0; i < count; ++i) {
    char name[32];
    snprintf(name, sizeof name, "nets/tiny%04d.nek", i);
    EXPECT_TRUE(FileExists(work / (std::string(name) + ".tvnek"))) << name;
  }
  EXPECT_GT(runSeconds, 0);
  // Were the files converted one after another, their times would add up
  // to less than the run's.
  EXPECT_GT(fileSeconds, runSeconds) << "no two files ran at once";
}

}  // namespace
