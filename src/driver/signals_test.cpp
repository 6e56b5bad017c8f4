// The handlers of a process that converts files, met by an ending signal
// while an output is written into a named temporary file or into a file
// without a name: the process dies of the signal, leaving the earlier
// output as it was and no temporary file; a signal that comes as the
// complete file is named or renamed waits until it is in place. Each case
// runs in a process of its own.
#include "driver/signals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/output_file.h"
#include "support/program_runner.h"

namespace {

// Where the signal comes.
enum class Moment { kWhileWritten, kInTheLink, kInTheRename };

int RaiseThenLink(int fromDirectory, const char* from, int toDirectory, const char* to,
                  int flags) {
  raise(SIGTERM);
  return linkat(fromDirectory, from, toDirectory, to, flags);
}

int RaiseThenRename(int fromDirectory, const char* from, int toDirectory, const char* to) {
  raise(SIGTERM);
  return renameat(fromDirectory, from, toDirectory, to);
}

// In a new process: writes "new\n" as the output at path, taking SIGTERM
// at moment.
[[noreturn]] void WriteAndTakeSignal(const std::string& path, bool named, Moment moment) {
  InstallSignalHandlers();
  if (named) {
    outputCalls.openUnnamed = [](int, const char*, int, mode_t) {
      errno = EOPNOTSUPP;
      return -1;
    };
  }
  if (moment == Moment::kInTheLink) outputCalls.link = RaiseThenLink;
  if (moment == Moment::kInTheRename) outputCalls.rename = RaiseThenRename;
  PendingOutput output;
  if (!BeginOutput(PlaceOfPath(path), output)) _exit(2);
  WriteOutput(output, "new\n", 4);
  if (moment == Moment::kWhileWritten) raise(SIGTERM);
  if (!CommitOutput(output)) _exit(3);
  ReleaseHeldSignals();
  _exit(0);
}

TEST(Signals, EndingSignalWhileAnOutputIsWrittenLeavesNoTemporaryFile) {
  static const struct {
    const char* what;
    bool named;
    Moment moment;
    const char* left;
  } kCases[] = {
      {"named file, while written", true, Moment::kWhileWritten, "earlier\n"},
      {"named file, in the rename", true, Moment::kInTheRename, "new\n"},
      {"file without a name, while written", false, Moment::kWhileWritten, "earlier\n"},
      {"file without a name, in its link", false, Moment::kInTheLink, "new\n"},
      {"file without a name, in the rename", false, Moment::kInTheRename, "new\n"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    const std::string path = work / "net.tvnek";
    WriteFileBytes(path, "earlier\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) WriteAndTakeSignal(path, row.named, row.moment);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{"net.tvnek"});
    EXPECT_EQ(ReadFileBytes(path), row.left);
  }
}

}  // namespace
