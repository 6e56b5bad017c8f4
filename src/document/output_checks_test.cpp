// What can be told of an output's place before it is written, as the
// write and the rename would find it, with each call that tells it
// failing too: the right to make files in its directory, what stands
// there now against the sticky bit, the attribute flags and mount points,
// and a device node, FIFO or socket, which no output replaces.
#include "document/output_checks.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

const std::string kEarlier = "an earlier output\n";

// The replaced call fails on its failingCall-th use with failingError,
// and behaves as the real one otherwise.
int failingCall = 1;
int failingError = 0;
int calls = 0;

bool FailsNow() {
  if (++calls != failingCall) return false;
  errno = failingError;
  return true;
}

int Access(int directory, const char* path, int mode, int flags) {
  return FailsNow() ? -1 : faccessat(directory, path, mode, flags);
}
int Status(int directory, const char* path, struct stat* status, int flags) {
  return FailsNow() ? -1 : fstatat(directory, path, status, flags);
}

class OutputChecksTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = outputCheckCalls; }
  void TearDown() override { outputCheckCalls = saved_; }

  OutputCheckCalls saved_;
};

// What can be known of an output before it is written, with the calls
// that tell it failing too.
TEST_F(OutputChecksTest, PlaceIsJudgedAsTheWriteWouldJudgeIt) {
  static const struct {
    const char* what;
    const char* setup;
    void (*install)();
    int createError;
    int replaceError;
  } kCases[] = {
      {"an earlier output", "", [] {}, 0, 0},
      {"no earlier output", "rm net.tvnek", [] {}, 0, 0},
      {"a link in the output's place", "rm net.tvnek && ln -s nowhere net.tvnek", [] {}, 0, 0},
      {"a directory in the output's place", "rm net.tvnek && mkdir net.tvnek", [] {}, 0,
       EISDIR},
      {"no right to write the directory", "", [] { outputCheckCalls.access = Access; }, EACCES, 0},
      {"the output's place unknown", "", [] { outputCheckCalls.status = Status; }, 0, EACCES},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    WriteFileBytes(work / "net.tvnek", kEarlier);
    if (*row.setup != '\0') {
      ASSERT_EQ(std::system(("cd '" + work.path() + "' && " + row.setup).c_str()), 0);
    }
    outputCheckCalls = saved_;
    row.install();
    calls = 0;
    failingCall = 1;
    failingError = EACCES;
    const OutputPlace place = PlaceOfPath(work / "net.tvnek");
    int error = 0;
    EXPECT_EQ(MayCreateOutputIn(place, error), row.createError == 0);
    if (row.createError != 0) {
      EXPECT_EQ(error, row.createError);
    }
    error = 0;
    EXPECT_EQ(MayReplaceOutput(place, error), row.replaceError == 0);
    if (row.replaceError != 0) {
      EXPECT_EQ(error, row.replaceError);
    }
  }
}

// The attribute flags that the file system is made to give files and
// directories.
int fakeFileFlags = 0;
int fakeDirectoryFlags = 0;
int FakeFlags(int descriptor, int* flags) {
  struct stat status;
  if (fstat(descriptor, &status) != 0) return -1;
  *flags = S_ISDIR(status.st_mode) ? fakeDirectoryFlags : fakeFileFlags;
  return 0;
}
int FailingFlags(int, int*) {
  errno = ENOTTY;
  return -1;
}
int FailingOpenExisting(int, const char*, int) {
  errno = EACCES;
  return -1;
}
int NoCapabilities(cap_user_header_t, cap_user_data_t data) {
  data[0] = data[1] = __user_cap_data_struct{};
  return 0;
}
int FailingCapabilities(cap_user_header_t, cap_user_data_t) {
  errno = EINVAL;
  return -1;
}
// The file at the place, not followed, on another device than its
// directory.
int StatusOnAnotherDevice(int directory, const char* path, struct stat* status, int flags) {
  const int result = fstatat(directory, path, status, flags);
  if ((flags & AT_SYMLINK_NOFOLLOW) != 0) ++status->st_dev;
  return result;
}

// What stands at the place is judged as the rename over it would judge
// it: the sticky bit against the owners of the directory and the file and
// the right to act for any owner, the file's and the directory's flags,
// and a file on another device, a mount point. The tree is made as root,
// who can give it to other users; the process is then made to lack the
// right where a row says so.
TEST_F(OutputChecksTest, ReplacementIsJudgedAsTheRenameWouldJudgeIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  static const struct {
    const char* what;
    const char* setup;
    void (*install)();
    int fileFlags;
    int directoryFlags;
    int replaceError;
  } kCases[] = {
      {"another's file in another's sticky directory", "chown 1 . && chmod 1777 . && chown 2 net.tvnek",
       [] { outputCheckCalls.capabilities = NoCapabilities; }, 0, 0, EPERM},
      {"the same, with the right to act for any owner",
       "chown 1 . && chmod 1777 . && chown 2 net.tvnek", [] {}, 0, 0, 0},
      {"the same, the right unknown", "chown 1 . && chmod 1777 . && chown 2 net.tvnek",
       [] { outputCheckCalls.capabilities = FailingCapabilities; }, 0, 0, EPERM},
      {"the process's own file in another's sticky directory", "chown 1 . && chmod 1777 .",
       [] { outputCheckCalls.capabilities = NoCapabilities; }, 0, 0, 0},
      {"another's file in the process's own sticky directory", "chmod 1777 . && chown 2 net.tvnek",
       [] { outputCheckCalls.capabilities = NoCapabilities; }, 0, 0, 0},
      {"another's file in another's directory, not sticky", "chown 1 . && chown 2 net.tvnek",
       [] { outputCheckCalls.capabilities = NoCapabilities; }, 0, 0, 0},
      {"an immutable file", "", [] {}, FS_IMMUTABLE_FL, 0, EPERM},
      {"an append-only file", "", [] {}, FS_APPEND_FL, 0, EPERM},
      {"an append-only directory", "", [] {}, 0, FS_APPEND_FL, EPERM},
      {"other flags", "", [] {}, FS_NODUMP_FL, FS_IMMUTABLE_FL, 0},
      {"flags unread", "", [] { outputCheckCalls.fileFlags = FailingFlags; }, 0, 0, 0},
      {"the file not opened for its flags", "",
       [] { outputCheckCalls.openExisting = FailingOpenExisting; }, FS_IMMUTABLE_FL, 0, 0},
      {"a link to an immutable file", "rm net.tvnek && touch target && ln -s target net.tvnek",
       [] {}, FS_IMMUTABLE_FL, 0, 0},
      {"a mount point", "", [] { outputCheckCalls.status = StatusOnAnotherDevice; }, 0, 0, EBUSY},
      {"the directory unknown", "", [] { outputCheckCalls.status = Status; }, 0, 0, EACCES},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    WriteFileBytes(work / "net.tvnek", kEarlier);
    if (*row.setup != '\0') {
      ASSERT_EQ(std::system(("cd '" + work.path() + "' && " + row.setup).c_str()), 0);
    }
    outputCheckCalls = saved_;
    outputCheckCalls.fileFlags = FakeFlags;
    fakeFileFlags = row.fileFlags;
    fakeDirectoryFlags = row.directoryFlags;
    row.install();
    calls = 0;
    failingCall = 2;
    failingError = EACCES;
    int error = 0;
    EXPECT_EQ(MayReplaceOutput(PlaceOfPath(work / "net.tvnek"), error), row.replaceError == 0);
    EXPECT_EQ(error, row.replaceError);
  }
}

// A device node, FIFO or socket at an output's own path is never renamed
// over; a link is, whatever it leads to. A place that cannot be looked at
// is left to the rename.
TEST_F(OutputChecksTest, OnlyAFileThatMayBeReplacedIsRenamedOver) {
  static const struct {
    const char* what;
    const char* setup;
    void (*install)();
    const char* reason;
  } kCases[] = {
      {"a regular file", "", [] {}, ""},
      {"nothing", "rm net.tvnek", [] {}, ""},
      {"a link to a FIFO", "rm net.tvnek && mkfifo f && ln -s f net.tvnek", [] {}, ""},
      {"a FIFO", "rm net.tvnek && mkfifo net.tvnek", [] {}, "is a FIFO, which no output replaces"},
      {"a socket", "rm net.tvnek && python3 -c \"import socket; socket.socket(socket.AF_UNIX)"
                   ".bind('net.tvnek')\"",
       [] {}, "is a socket, which no output replaces"},
      {"a character device", "rm net.tvnek && mknod net.tvnek c 1 3", [] {},
       "is a character device, which no output replaces"},
      {"a block device", "rm net.tvnek && mknod net.tvnek b 7 0", [] {},
       "is a block device, which no output replaces"},
      {"a FIFO that cannot be looked at", "rm net.tvnek && mkfifo net.tvnek",
       [] { outputCheckCalls.status = Status; }, ""},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    WriteFileBytes(work / "net.tvnek", kEarlier);
    if (std::system(("cd '" + work.path() + "' && " + (*row.setup ? row.setup : "true")).c_str()) !=
        0) {
      EXPECT_NE(geteuid(), 0u) << "only a device node may need rights to be made";
      continue;
    }
    outputCheckCalls = saved_;
    row.install();
    calls = 0;
    failingCall = 1;
    failingError = EACCES;
    std::string reason;
    EXPECT_EQ(MayRenameOver(PlaceOfPath(work / "net.tvnek"), reason), row.reason[0] == 0);
    EXPECT_EQ(reason, row.reason);
  }
}

}  // namespace
