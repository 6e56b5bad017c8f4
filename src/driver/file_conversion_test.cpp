// What one file of the batch does: it is opened once, as a file that a
// pattern found without waiting for a writer, and read through that
// descriptor, never by its name again, to its end however its bytes come;
// a file that a pattern found and that is no longer a regular file, or
// that cannot be opened, looked at or read, fails with the reason and "not
// found". A standard output that cannot take the document leaves it
// unwritten. Once it was opened, whether it was
// written or failed at its header or in a section, the node registry is as
// at the start; a file that could not be opened is passed over without
// touching it. A file whose content failed it has the line and the
// reason of the failure in its outcome. A file read whole into its
// document has the counts of that document's elements, the bytes it read
// and the time it took.
#include "driver/file_conversion.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "document/node_registry.h"
#include "document/output_file.h"
#include "document/xml_engine.h"
#include "options/run_options.h"
#include "places/document_places.h"
#include "places/run_inputs.h"
#include "readers/file_names.h"
#include "records/console.h"
#include "support/document_fixture.h"
#include "support/program_runner.h"

namespace {

const std::string kPlaceNet =
    kNetHeader + "P {1\nx \"p\" 0 1 0 [a] 1\nM 0 I 7 N 0 10 20 1 2 0 0\n}\n";

// The lowest descriptor free now, the one the next opening takes.
int LowestFreeDescriptor() {
  const int descriptor = open("/dev/null", O_RDONLY);
  close(descriptor);
  return descriptor;
}

std::string NotOpened(const std::string& name, const std::string& reason) {
  return "Error: can't open file '" + name + "' (" + reason + ")\n" + name + " not found\n";
}

std::string NotRead(const std::string& name, const std::string& reason) {
  return "Error: can't read file '" + name + "' (" + reason + ")\n" + name + " not found\n";
}

class FileConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
    // The library's messages go into the outcome, as in the program.
    InstallConsoleLog();
    saved_ = inputCalls;
  }
  void TearDown() override { inputCalls = saved_; }

  // Converts the file as options ask.
  static FileOutcome Convert(const std::string& path, bool foundByPattern,
                             const RunOptions& options = RunOptions()) {
    return ConvertInputFile(options,
                            DescribeInput(options, NameFromBytes(path.c_str()), foundByPattern));
  }

  // The same for a FIFO. Should the conversion wait for a writer that
  // does not come, one comes and goes after three seconds, and the wait
  // shows in took.
  static FileOutcome ConvertFifo(const std::string& fifo, bool foundByPattern,
                                 std::chrono::steady_clock::duration& took) {
    std::promise<void> converted;
    std::thread watchdog([&fifo, ended = converted.get_future()] {
      if (ended.wait_for(kWatchdogDelay) == std::future_status::ready) return;
      const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
      if (writer >= 0) close(writer);
    });
    const auto start = std::chrono::steady_clock::now();
    const FileOutcome outcome = Convert(fifo, foundByPattern);
    took = std::chrono::steady_clock::now() - start;
    converted.set_value();
    watchdog.join();
    return outcome;
  }

  static constexpr std::chrono::seconds kWatchdogDelay{3};

  TemporaryDirectory work_;
  InputCalls saved_{};
};

TEST_F(FileConversion, EveryOpenedFileLeavesTheRegistryAsAtTheStart) {
  struct FileCase {
    // A file of tests/cases; none of that name for a file that is missing.
    const char* name;
    bool opened;
    bool written;
    size_t failureLine;
    const char* failureReason;
  };
  static const FileCase kCases[] = {
      {"arcs_before_nodes.nek", true, true, 0, ""},
      {"unclosed_place.nek", true, false, 9,
       "place section opened in line 6 not closed before the end of the file"},
      {"header_only.nek", true, true, 0, ""},
      {"unclosed_arc.nek", true, false, 9,
       "arc section opened in line 6 not closed before the end of the file"},
      {"no_header.nek", true, false, 1, "first line is not a NEK V4.3 header"},
      {"control_character_in_name.nek", true, false, 7,
       "control character U+0001 in a transition name"},
      {"missing.nek", false, false, 0, "No such file or directory"},
  };
  for (const FileCase& row : kCases) {
    SCOPED_TRACE(row.name);
    if (row.opened)
      WriteFileBytes(work_ / row.name,
                     ReadFileBytes(std::string(NEK2TRAVIX_CASES) + "/" + row.name));
    // An id left over, so that a file that does not reset the registry shows.
    const int32_t leftOver = GetPlaceId(7);

    const FileOutcome outcome = Convert(work_ / row.name, false);

    EXPECT_EQ(Written(outcome), row.written);
    EXPECT_EQ(outcome.failureLine, row.failureLine);
    EXPECT_EQ(outcome.failureReason, row.failureReason);
    if (!row.opened) {
      EXPECT_EQ(placeIds.at(7), leftOver);
      EXPECT_EQ(nextId, leftOver);
      ResetRegistry();
      continue;
    }
    EXPECT_TRUE(RegistryAsAtTheStart());
  }
}

// Each outcome names the document as written or as it would be, with its
// bytes, and the input's size; a file whose content failed it names none.
TEST(FileConversionOutcome, HoldsTheDocumentsPathAndTheSizes) {
  static const struct {
    const char* what;
    bool update;
    bool check;
    const char* setup;
    FileStatus status;
    bool named;
    bool bytes;
    // Whether anything stands in the document's place afterwards.
    bool documentThere;
  } kCases[] = {
      {"written", false, false, "", FileStatus::kWritten, true, true, true},
      {"checked", false, true, "", FileStatus::kChecked, true, true, false},
      {"up to date", true, false, "touch -d @1000 net.nek && echo d >net.nek.tvnek",
       FileStatus::kUpToDate, true, false,
       true},
      {"not written", false, false, "mkdir net.nek.tvnek", FileStatus::kFailed, true, true, true},
      {"not converted", false, false, "echo bad >net.nek", FileStatus::kFailed, false, false,
       false},
  };
  ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
  const std::string net = ReadFileBytes(std::string(NEK2TRAVIX_CASES) + "/realistic_net.nek");
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    WriteFileBytes(work / "net.nek", net);
    if (*row.setup != '\0') {
      ASSERT_EQ(std::system(("cd '" + work.path() + "' && " + row.setup).c_str()), 0);
    }
    const std::string input = ReadFileBytes(work / "net.nek");
    RunOptions options;
    options.updateOnly = row.update;
    options.checkOnly = row.check;
    const FileOutcome outcome =
        ConvertInputFile(options, DescribeInput(options, NameFromBytes((work / "net.nek").c_str()), false));
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(Written(outcome), row.status != FileStatus::kFailed);
    EXPECT_EQ(outcome.outputPath, row.named ? work / "net.nek.tvnek" : "");
    EXPECT_EQ(outcome.inputBytes, input.size());
    struct stat status;
    ASSERT_EQ(stat((work / "net.nek").c_str(), &status), 0);
    EXPECT_EQ(outcome.inputModified,
              int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec);
    if (row.status == FileStatus::kWritten) {
      EXPECT_EQ(outcome.outputBytes, ReadFileBytes(work / "net.nek.tvnek").size());
    }
    EXPECT_EQ(outcome.outputBytes > 0, row.bytes);
    EXPECT_EQ(FileExists(work / "net.nek.tvnek"), row.documentThere);
  }
  // A check counts the bytes that the run writes.
  TemporaryDirectory work;
  WriteFileBytes(work / "net.nek", net);
  RunOptions check;
  check.checkOnly = true;
  const FileOutcome checked =
      ConvertInputFile(check, DescribeInput(check, NameFromBytes((work / "net.nek").c_str()), false));
  const FileOutcome written =
      ConvertInputFile(RunOptions(), DescribeInput(RunOptions(), NameFromBytes((work / "net.nek").c_str()), false));
  EXPECT_EQ(checked.outputBytes, written.outputBytes);
}

// Every opening, and the file at the name replaced by one that is no net
// right after it, so that reading the name again would show.
struct Opening {
  int flags;
  int descriptor;
};
std::vector<Opening> openings;

int OpenAndReplace(const char* path, int flags) {
  const int descriptor = open(path, flags);
  openings.push_back({flags, descriptor});
  const std::string replacement = std::string(path) + ".new";
  WriteFileBytes(replacement, "no net\n");
  rename(replacement.c_str(), path);
  return descriptor;
}

TEST_F(FileConversion, FileIsOpenedOnceAndReadThroughThatDescriptor) {
  static const struct {
    bool foundByPattern;
    int flags;
  } kCases[] = {
      {false, O_RDONLY},
      {true, O_RDONLY | O_NONBLOCK | O_NOCTTY},
  };
  inputCalls.open = OpenAndReplace;
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.foundByPattern ? "found by a pattern" : "named");
    WriteFileBytes(work_ / "in.nek", kPlaceNet);
    openings.clear();
    const int expectedDescriptor = LowestFreeDescriptor();

    const FileOutcome outcome = Convert(work_ / "in.nek", row.foundByPattern);

    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(openings[0].flags, row.flags);
    EXPECT_EQ(openings[0].descriptor, expectedDescriptor);
    EXPECT_EQ(ConsoleLine(outcome), "'in.nek' -> 'in.nek.tvnek'\n");
    // The name finds another file now than the one read.
    EXPECT_EQ(StandardErrorText(outcome, false), "nek2travix: " + work_ / "in.nek" +
                                              ": changed while it was converted; the next -u "
                                              "run converts it again\n");
    EXPECT_TRUE(Written(outcome));
    EXPECT_NE(ReadFileBytes(work_ / "in.nek.tvnek").find("<![CDATA[p]]>"), std::string::npos);
    EXPECT_EQ(LowestFreeDescriptor(), expectedDescriptor) << "the descriptor was left open";
  }
}

TEST_F(FileConversion, FileWhoseReadingFailsFailsAsOneThatCannotBeOpened) {
  // A regular file of no length whose reading fails.
  const std::string path = "/proc/self/mem";
  inputCalls.open = [](const char* name, int flags) {
    const int descriptor = open(name, flags);
    openings.push_back({flags, descriptor});
    return descriptor;
  };
  for (const bool foundByPattern : {false, true}) {
    SCOPED_TRACE(foundByPattern ? "found by a pattern" : "named");
    openings.clear();
    const int lowestFree = LowestFreeDescriptor();
    const FileOutcome outcome = Convert(path, foundByPattern);
    EXPECT_EQ(openings.size(), 1u);
    EXPECT_EQ(StandardErrorText(outcome, false), NotRead(path, "error 5: Input/output error"));
    EXPECT_EQ(outcome.failureReason, "Input/output error");
    EXPECT_EQ(ConsoleLine(outcome), "");
    EXPECT_FALSE(Written(outcome));
    EXPECT_EQ(LowestFreeDescriptor(), lowestFree) << "the descriptor was left open";
  }
}

// How the reads of the input go: each call of read and of poll counted,
// the descriptor and events that poll was asked for kept.
int readCalls = 0;
int pollCalls = 0;
pollfd polled{};

ssize_t ReadAtMost(int descriptor, void* bytes, size_t size, size_t most) {
  return read(descriptor, bytes, size < most ? size : most);
}

ssize_t FailEvery(int other, int error, int descriptor, void* bytes, size_t size) {
  if (++readCalls % other == 0) return read(descriptor, bytes, size);
  errno = error;
  return -1;
}

int PollReady(pollfd* descriptors, nfds_t count, int timeout) {
  ++pollCalls;
  polled = descriptors[0];
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(timeout, -1);
  descriptors[0].revents = POLLIN;
  return 1;
}

const struct ReadCase {
  const char* what;
  ssize_t (*read)(int descriptor, void* bytes, size_t size);
  int (*poll)(pollfd* descriptors, nfds_t count, int timeout);
  // The reason of the failure; empty for a file read whole.
  std::string reason;
  bool waits;
} kReadCases[] = {
    {"reads shorter than asked for",
     [](int d, void* b, size_t s) { return ReadAtMost(d, b, s, 100); }, nullptr, "", false},
    {"one byte at a time", [](int d, void* b, size_t s) { return ReadAtMost(d, b, s, 1); },
     nullptr, "", false},
    {"every other read interrupted",
     [](int d, void* b, size_t s) { return FailEvery(2, EINTR, d, b, s); }, nullptr, "", false},
    {"every other read would block, then poll says ready",
     [](int d, void* b, size_t s) { return FailEvery(2, EAGAIN, d, b, s); }, PollReady, "", true},
    {"the wait interrupted once",
     [](int d, void* b, size_t s) { return FailEvery(2, EAGAIN, d, b, s); },
     [](pollfd* p, nfds_t n, int t) {
       if (pollCalls++ > 0) return PollReady(p, n, t);
       errno = EINTR;
       return -1;
     },
     "", true},
    {"a read fails after the first part",
     [](int d, void* b, size_t s) -> ssize_t {
       if (++readCalls == 1) return ReadAtMost(d, b, s, 50);
       errno = EIO;
       return -1;
     },
     nullptr, "error 5: Input/output error", false},
    {"the wait fails",
     [](int d, void* b, size_t s) { return FailEvery(3, EAGAIN, d, b, s); },
     [](pollfd* p, nfds_t, int) {
       ++pollCalls;
       polled = p[0];
       errno = ENOMEM;
       return -1;
     },
     "error 12: Cannot allocate memory", true},
};

// However the bytes come, the document is the one of the whole file and
// the size is the file's; a read or a wait that fails fails the file.
TEST_F(FileConversion, FileIsReadToItsEndHoweverItsBytesCome) {
  const std::string net = ReadFileBytes(std::string(NEK2TRAVIX_CASES) + "/realistic_net.nek");
  WriteFileBytes(work_ / "net.nek", net);
  ASSERT_TRUE(Written(Convert(work_ / "net.nek", false)));
  const std::string document = ReadFileBytes(work_ / "net.nek.tvnek");
  for (const ReadCase& row : kReadCases) {
    SCOPED_TRACE(row.what);
    unlink((work_ / "net.nek.tvnek").c_str());
    inputCalls = saved_;
    inputCalls.open = [](const char* name, int flags) {
      const int descriptor = open(name, flags);
      openings.push_back({flags, descriptor});
      return descriptor;
    };
    inputCalls.read = row.read;
    if (row.poll != nullptr) inputCalls.poll = row.poll;
    openings.clear();
    readCalls = 0;
    pollCalls = 0;
    polled = {};
    const int lowestFree = LowestFreeDescriptor();

    const FileOutcome outcome = Convert(work_ / "net.nek", false);

    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(pollCalls > 0, row.waits);
    if (row.waits) {
      EXPECT_EQ(polled.fd, openings[0].descriptor);
      EXPECT_EQ(polled.events, POLLIN);
    }
    EXPECT_EQ(LowestFreeDescriptor(), lowestFree) << "the descriptor was left open";
    if (!row.reason.empty()) {
      EXPECT_FALSE(Written(outcome));
      EXPECT_EQ(ConsoleLine(outcome), "");
      EXPECT_EQ(StandardErrorText(outcome, false), NotRead(work_ / "net.nek", row.reason));
      EXPECT_FALSE(FileExists(work_ / "net.nek.tvnek"));
      continue;
    }
    EXPECT_TRUE(Written(outcome));
    EXPECT_EQ(StandardErrorText(outcome, false), "");
    EXPECT_EQ(outcome.inputBytes, net.size());
    EXPECT_EQ(ReadFileBytes(work_ / "net.nek.tvnek"), document);
  }
}

TEST_F(FileConversion, FifoFoundByAPatternFailsAtOnceAndOneNamedIsRead) {
  const std::string fifo = work_ / "swapped.nek";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::chrono::steady_clock::duration took{};
  const FileOutcome matched = ConvertFifo(fifo, true, took);
  EXPECT_LT(took, kWatchdogDelay);
  EXPECT_FALSE(Written(matched));
  EXPECT_EQ(ConsoleLine(matched), "");
  EXPECT_EQ(StandardErrorText(matched, false), NotOpened(fifo, "no longer a regular file"));

  std::thread writer(WriteIntoFifo, fifo, kPlaceNet);
  const FileOutcome named = ConvertFifo(fifo, false, took);
  writer.join();
  EXPECT_LT(took, kWatchdogDelay);
  EXPECT_TRUE(Written(named));
  EXPECT_EQ(ConsoleLine(named), "'swapped.nek' -> 'swapped.nek.tvnek'\n");
  EXPECT_EQ(StandardErrorText(named, false), "");
}

int failingError = 0;

int FailingOpen(const char*, int) {
  errno = failingError;
  return -1;
}

int FailingFstat(int, struct stat*) {
  errno = failingError;
  return -1;
}

int FailingStat(const char*, struct stat*) {
  errno = EIO;
  return -1;
}

// What the real call says of the descriptor, with the file type changed.
mode_t fakeType = 0;

int FstatOfType(int descriptor, struct stat* file) {
  const int result = fstat(descriptor, file);
  file->st_mode = (file->st_mode & ~S_IFMT) | fakeType;
  return result;
}

TEST_F(FileConversion, FileThatCannotBeOpenedOrLookedAtFailsWithTheReason) {
  static const struct {
    const char* what;
    // The calls in place of the system's; none for the system's own.
    int (*open)(const char* path, int flags);
    int (*fstat)(int descriptor, struct stat* file);
    int (*stat)(const char* path, struct stat* file);
    int error;
    mode_t type;
    bool foundByPattern;
    // The file is a directory, else a net.
    bool directory;
    std::string reason;
  } kCases[] = {
      {"a file that may not be read", FailingOpen, nullptr, nullptr, EACCES, 0, false, false,
       "error 13: Permission denied"},
      {"a directory that may not be read", FailingOpen, nullptr, nullptr, EACCES, 0, false, true,
       "error 21: Is a directory"},
      {"a directory that may not be read nor looked up", FailingOpen, nullptr, FailingStat,
       EACCES, 0, false, true, "error 13: Permission denied"},
      {"no descriptor left", FailingOpen, nullptr, nullptr, EMFILE, 0, false, false,
       "error 24: Too many open files"},
      {"no descriptor left, found by a pattern", FailingOpen, nullptr, nullptr, EMFILE, 0, true,
       false, "error 24: Too many open files"},
      {"the file cannot be looked at", nullptr, FailingFstat, nullptr, EIO, 0, false, false,
       "error 5: Input/output error"},
      {"the file cannot be looked at, found by a pattern", nullptr, FailingFstat, nullptr, EIO, 0,
       true, false, "error 5: Input/output error"},
      {"now a directory", nullptr, FstatOfType, nullptr, 0, S_IFDIR, false, false,
       "error 21: Is a directory"},
      {"now a directory, found by a pattern", nullptr, FstatOfType, nullptr, 0, S_IFDIR, true,
       false, "error 21: Is a directory"},
      {"now a socket, found by a pattern", nullptr, FstatOfType, nullptr, 0, S_IFSOCK, true, false,
       "no longer a regular file"},
      {"now a device, found by a pattern", nullptr, FstatOfType, nullptr, 0, S_IFCHR, true, false,
       "no longer a regular file"},
  };
  WriteFileBytes(work_ / "in.nek", kPlaceNet);
  ASSERT_EQ(mkdir((work_ / "dir.nek").c_str(), 0755), 0);
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    inputCalls = saved_;
    if (row.open != nullptr) inputCalls.open = row.open;
    if (row.fstat != nullptr) inputCalls.fstat = row.fstat;
    if (row.stat != nullptr) inputCalls.stat = row.stat;
    const std::string name = row.directory ? "dir.nek" : "in.nek";
    failingError = row.error;
    fakeType = row.type;
    const int lowestFree = LowestFreeDescriptor();

    const FileOutcome outcome = Convert(work_ / name, row.foundByPattern);

    EXPECT_FALSE(Written(outcome));
    EXPECT_EQ(ConsoleLine(outcome), "");
    EXPECT_EQ(StandardErrorText(outcome, false), NotOpened(work_ / name, row.reason));
    // The log's reason is the system's text, without the library's number.
    const size_t number = row.reason.find(": ");
    EXPECT_EQ(outcome.failureReason,
              number == std::string::npos ? row.reason : row.reason.substr(number + 2));
    EXPECT_EQ(LowestFreeDescriptor(), lowestFree) << "the descriptor was left open";
    EXPECT_FALSE(FileExists(work_ / (name + ".tvnek")));
  }
}

// What the real call says of the file, with what change makes of it.
void (*change)(struct stat& file) = nullptr;

int ChangedStat(const char* path, struct stat* file) {
  const int result = stat(path, file);
  change(*file);
  return result;
}

int FailingSetTimes(int, const char*, const struct timespec*, int) {
  errno = EROFS;
  return -1;
}

// An input that the name finds changed once its document is in place, or
// that it cannot be looked up by then, gets a document with the input's
// time from before it was read, which the next -u run converts again, and
// says so before its console line; one whose document cannot be dated
// back is said and fails the run, its document written. A file only
// checked is not looked at again.
TEST_F(FileConversion, InputChangedWhileConvertedHasItsDocumentDatedBack) {
  const std::string changed = ": changed while it was converted; the next -u run converts it again\n";
  static const struct {
    const char* what;
    int (*stat)(const char* path, struct stat* file);
    void (*change)(struct stat& file);
    void (*install)();
    bool check;
    std::string said;
    bool datedBack;
    bool written;
  } kCases[] = {
      {"unchanged", nullptr, nullptr, [] {}, false, "", false, true},
      {"another size", ChangedStat, [](struct stat& f) { ++f.st_size; }, [] {}, false, changed,
       true, true},
      {"another time", ChangedStat, [](struct stat& f) { ++f.st_mtim.tv_nsec; }, [] {}, false,
       changed, true, true},
      {"another file", ChangedStat, [](struct stat& f) { ++f.st_ino; }, [] {}, false, changed,
       true, true},
      {"not looked up", FailingStat, nullptr, [] {}, false,
       ": cannot be looked at after it was converted: Input/output error; the next -u run "
       "converts it again\n",
       true, true},
      {"not dated back", ChangedStat, [](struct stat& f) { ++f.st_size; },
       [] { placeCalls.setTimes = FailingSetTimes; }, false,
       ": changed while it was converted, and its document cannot be dated back: Read-only file "
       "system; a -u run takes it for up to date\n",
       false, false},
      {"checked", ChangedStat, [](struct stat& f) { ++f.st_size; }, [] {}, true, "", false, true},
  };
  const PlaceCalls savedPlaces = placeCalls;
  const std::string input = work_ / "in.nek";
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    WriteFileBytes(input, kPlaceNet);
    const timespec earlier[2] = {{1000, 500}, {1000, 500}};
    ASSERT_EQ(utimensat(AT_FDCWD, input.c_str(), earlier, 0), 0);
    inputCalls = saved_;
    if (row.stat != nullptr) inputCalls.stat = row.stat;
    change = row.change;
    failingError = EIO;
    placeCalls = savedPlaces;
    row.install();
    RunOptions options;
    options.checkOnly = row.check;
    const FileOutcome outcome = Convert(input, false, options);
    placeCalls = savedPlaces;

    EXPECT_EQ(StandardErrorText(outcome, false),
              row.said.empty() ? "" : "nek2travix: " + input + row.said);
    EXPECT_EQ(ConsoleLine(outcome),
              "'in.nek' -> 'in.nek.tvnek'" + std::string(row.check ? " (checked)" : "") + "\n");
    EXPECT_EQ(outcome.status, row.check ? FileStatus::kChecked : FileStatus::kWritten);
    EXPECT_EQ(Written(outcome), row.written);
    struct stat document;
    if (!row.check) {
      ASSERT_EQ(stat((input + ".tvnek").c_str(), &document), 0);
      EXPECT_EQ(document.st_mtim.tv_sec == 1000 && document.st_mtim.tv_nsec == 500,
                row.datedBack);
      RunOptions update;
      update.updateOnly = true;
      inputCalls = saved_;
      EXPECT_EQ(ConvertInputFile(update, DescribeInput(update, NameFromBytes(input.c_str()), false)).status,
                row.datedBack ? FileStatus::kWritten : FileStatus::kUpToDate);
    }
    unlink((input + ".tvnek").c_str());
  }
}

int FailingDuplicate(int) {
  errno = failingError;
  return -1;
}

TEST_F(FileConversion, StandardInputThatCannotBeTakenFailsUnderItsName) {
  static const struct {
    const char* what;
    int (*duplicate)(int descriptor);
    int (*fstat)(int descriptor, struct stat* file);
    int error;
    std::string reason;
  } kCases[] = {
      {"no descriptor left", FailingDuplicate, nullptr, EMFILE, "error 24: Too many open files"},
      {"it cannot be looked at", nullptr, FailingFstat, EIO, "error 5: Input/output error"},
  };
  RunOptions options;
  options.standardInputGiven = true;
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    inputCalls = saved_;
    if (row.duplicate != nullptr) inputCalls.duplicate = row.duplicate;
    if (row.fstat != nullptr) inputCalls.fstat = row.fstat;
    failingError = row.error;
    const int lowestFree = LowestFreeDescriptor();

    const FileOutcome outcome = Convert("-", false, options);

    EXPECT_FALSE(Written(outcome));
    EXPECT_EQ(ConsoleLine(outcome), "");
    EXPECT_EQ(StandardErrorText(outcome, false), NotOpened("stdin", row.reason));
    EXPECT_EQ(LowestFreeDescriptor(), lowestFree) << "the descriptor was left open";
  }
}

// Standard output as fstat sees it: not to be looked at, or the very file
// of standard input; other descriptors as they are.
int FstatOfFailingOutput(int descriptor, struct stat* file) {
  if (descriptor != STDOUT_FILENO) return fstat(descriptor, file);
  errno = EIO;
  return -1;
}

int FstatOfOutputOnInput(int descriptor, struct stat* file) {
  return fstat(descriptor == STDOUT_FILENO ? STDIN_FILENO : descriptor, file);
}

TEST_F(FileConversion, StandardOutputThatCannotTakeTheDocumentLeavesItUnwritten) {
  static const struct {
    const char* what;
    int (*fstat)(int descriptor, struct stat* file);
    const char* reason;
  } kCases[] = {
      {"it cannot be looked at", FstatOfFailingOutput, "Input/output error"},
      {"it is the file of standard input", FstatOfOutputOnInput, "would replace an input file"},
  };
  WriteFileBytes(work_ / "in.nek", kPlaceNet);
  const int savedInput = dup(STDIN_FILENO);
  const int input = open((work_ / "in.nek").c_str(), O_RDONLY);
  ASSERT_GE(input, 0);
  ASSERT_EQ(dup2(input, STDIN_FILENO), STDIN_FILENO);
  close(input);
  RunOptions options;
  options.standardInputGiven = true;
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    inputCalls.fstat = row.fstat;
    for (const bool check : {false, true}) {
      SCOPED_TRACE(check ? "checked" : "written");
      options.checkOnly = check;
      EXPECT_EQ(lseek(STDIN_FILENO, 0, SEEK_SET), 0);
      const FileOutcome outcome = Convert("-", false, options);
      EXPECT_FALSE(Written(outcome));
      EXPECT_EQ(ConsoleLine(outcome), "'stdin' Unable to write 'stdout'!\n");
      EXPECT_TRUE(outcome.consoleOnStandardError);
      EXPECT_EQ(StandardErrorText(outcome, false),
                "nek2travix: stdout: " + std::string(row.reason) + "\n");
      EXPECT_EQ(outcome.outputPath, "stdout");
      EXPECT_EQ(outcome.outputBytes, 0u);
    }
  }
  dup2(savedInput, STDIN_FILENO);
  close(savedInput);
}

// The XPath of each count's elements in a written document.
struct CountedElements {
  const char* what;
  uint64_t DocumentCounts::*count;
  const char* path;
};

const CountedElements kCountedElements[] = {
    {"places", &DocumentCounts::places, "/Travix/nodeclasses/nodeclass[@name='Place']/node"},
    {"transitions", &DocumentCounts::transitions,
     "/Travix/nodeclasses/nodeclass[@name='Transition']/node"},
    {"coarse places", &DocumentCounts::coarsePlaces,
     "/Travix/nodeclasses/nodeclass[@name='Coarse Place']/node"},
    {"coarse transitions", &DocumentCounts::coarseTransitions,
     "/Travix/nodeclasses/nodeclass[@name='Coarse Transition']/node"},
    {"arcs", &DocumentCounts::arcs, "/Travix/edgeclasses/edgeclass/edge"},
    {"comments", &DocumentCounts::comments,
     "/Travix/nodeclasses/nodeclass[@name='Comment']/node"},
    {"graphics", &DocumentCounts::graphics, "//graphic"},
};

TEST(FileConversionOutcome, CountsBytesAndTimeAreThoseOfTheFileAndItsDocument) {
  ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
  TemporaryDirectory work;
  std::vector<std::string> nets;
  for (const std::string& directory :
       {std::string(NEK2TRAVIX_CASES), std::string(NEK2TRAVIX_EXAMPLES),
        std::string(NEK2TRAVIX_EXAMPLES) + "/failures"}) {
    for (const std::string& name : ListDirectory(directory)) {
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".nek") != 0) continue;
      WriteFileBytes(work / name, ReadFileBytes(directory + "/" + name));
      nets.push_back(name);
    }
  }
  // Bytes the library could take for a byte order mark, and every kind of
  // line end, the last line without one.
  WriteFileBytes(work / "marked.nek", "\xef\xbb\xbf" + kNetHeader);
  WriteFileBytes(work / "line_ends.nek", "# NEK V4.3 petri net\r\nx\ry\n\nlast");
  nets.insert(nets.end(), {"marked.nek", "line_ends.nek"});
  // Read whole into its document, which cannot be written.
  ASSERT_EQ(mkdir((work / "unwritable.nek.tvnek").c_str(), 0755), 0);
  std::map<std::string, uint64_t> seen;
  for (const std::string& name : nets) {
    SCOPED_TRACE(name);
    const FileOutcome outcome =
        ConvertInputFile(RunOptions(), DescribeInput(RunOptions(), NameFromBytes((work / name).c_str()), false));
    EXPECT_EQ(outcome.inputBytes, ReadFileBytes(work / name).size());
    EXPECT_GT(outcome.seconds, 0);
    EXPECT_LT(outcome.seconds, 10);
    const bool readWhole = Written(outcome) || name == "unwritable.nek";
    EXPECT_EQ(outcome.counts.built, readWhole);
    if (!Written(outcome)) continue;
    const std::string document = ReadFileBytes(work / (name + ".tvnek"));
    for (const CountedElements& counted : kCountedElements) {
      EXPECT_EQ(static_cast<long>(outcome.counts.*counted.count),
                CountOfNodes(document, counted.path))
          << counted.what;
      seen[counted.what] += outcome.counts.*counted.count;
    }
  }
  for (const CountedElements& counted : kCountedElements)
    EXPECT_GT(seen[counted.what], 0u) << "no net holds " << counted.what;
}

}  // namespace
