// The handlers of every kind of process: an ending signal is only
// recorded, interrupts the call it comes in and is never left blocked; the
// process acts on it where it checks, once. Met while an output is
// written into a named temporary file or into a file without a name, the
// process dies of the signal, leaving the earlier output as it was and no
// temporary file; a signal that comes as the complete file is named or
// renamed lets it be put in place first. Each case runs in a process of
// its own.
#include "jobs/signals.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "document/output_file.h"
#include "support/program_runner.h"

namespace {

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Runs body in a new process and returns its wait status.
template <typename Body>
int StatusOfChild(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = -1;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return status;
}

bool DiedBy(int status, int signalNumber) {
  return WIFSIGNALED(status) && WTERMSIG(status) == signalNumber;
}

// Where the signal comes.
enum class Moment { kWhileWritten, kInTheLink, kInTheRename };

int signalToRaise = SIGTERM;

int RaiseThenLink(int fromDirectory, const char* from, int toDirectory, const char* to,
                  int flags) {
  raise(signalToRaise);
  return linkat(fromDirectory, from, toDirectory, to, flags);
}

int RaiseThenRename(int fromDirectory, const char* from, int toDirectory, const char* to) {
  raise(signalToRaise);
  return renameat(fromDirectory, from, toDirectory, to);
}

// Writes "new\n" in two blocks as the output at path, taking the signal at
// moment, and acts on it before each block and after the commit.
void WriteAndTakeSignal(const std::string& path, bool named, Moment moment) {
  InstallSignalHandlers();
  outputBlockHook = ActOnEndingSignal;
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
  WriteOutput(output, "ne", 2);
  if (moment == Moment::kWhileWritten) raise(signalToRaise);
  WriteOutput(output, "w\n", 2);
  if (!CommitOutput(output)) _exit(3);
  ActOnEndingSignal();
  _exit(4);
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
  for (const int signalNumber : kEndingSignals) {
    for (const auto& row : kCases) {
      SCOPED_TRACE(std::string(row.what) + ", " + strsignal(signalNumber));
      TemporaryDirectory work;
      const std::string path = work / "net.tvnek";
      WriteFileBytes(path, "earlier\n");
      signalToRaise = signalNumber;
      const int status = StatusOfChild([&] { WriteAndTakeSignal(path, row.named, row.moment); });
      EXPECT_TRUE(DiedBy(status, signalNumber)) << status;
      EXPECT_EQ(ListDirectory(work.path()), std::vector<std::string>{"net.tvnek"});
      EXPECT_EQ(ReadFileBytes(path), row.left);
    }
  }
}

// Started with every ending signal blocked, as a parent may leave them, the
// process has none blocked once its handlers are set; each signal is then
// recorded, the process lives on, and a read that waits is interrupted.
TEST(Signals, EndingSignalIsRecordedUnblockedAndInterruptsAWait) {
  for (const int signalNumber : kEndingSignals) {
    SCOPED_TRACE(strsignal(signalNumber));
    const int status = StatusOfChild([signalNumber] {
      sigset_t all;
      sigfillset(&all);
      sigprocmask(SIG_BLOCK, &all, nullptr);
      InstallSignalHandlers();
      sigset_t blocked;
      sigprocmask(SIG_SETMASK, nullptr, &blocked);
      for (const int ending : kEndingSignals)
        if (sigismember(&blocked, ending)) _exit(10);
      int ends[2];
      if (pipe(ends) != 0) _exit(11);
      // Sent again and again, so that one comes while the read waits.
      std::atomic<bool> read{false};
      const pthread_t reader = pthread_self();
      std::thread sender([&] {
        while (!read) {
          pthread_kill(reader, signalNumber);
          usleep(20 * 1000);
        }
      });
      char byte = 0;
      const ssize_t count = ::read(ends[0], &byte, 1);
      const int error = errno;
      read = true;
      sender.join();
      if (count != -1 || error != EINTR) _exit(12);
      if (recordedSignal != signalNumber || recordedSignalCount == 0) _exit(13);
      _exit(0);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

int endings = 0;

// Acting on the signal again from within the ending does nothing.
void CountEnding(int) {
  ++endings;
  ActOnEndingSignal();
  if (endings != 1) _exit(20);
}

TEST(Signals, ProcessActsOnARecordedSignalOnceAndDiesOfIt) {
  const int status = StatusOfChild([] {
    InstallSignalHandlers();
    endBySignal = CountEnding;
    ActOnEndingSignal();
    if (EndingBySignal()) _exit(21);
    raise(SIGHUP);
    raise(SIGTERM);
    ActOnEndingSignal();
    _exit(22);
  });
  EXPECT_TRUE(DiedBy(status, SIGHUP)) << status;
}

int pollsMade = 0;

int CountedPoll(pollfd* descriptors, nfds_t count, const timespec* timeout,
                const sigset_t* mask) {
  ++pollsMade;
  return ppoll(descriptors, count, timeout, mask);
}

// The wait gives the poll's answer while no more signals than it was told
// of came, and EINTR without waiting once more did, or when one comes
// while it waits.
TEST(Signals, PollIsCutShortByAnEndingSignalOnly) {
  const int status = StatusOfChild([] {
    InstallSignalHandlers();
    int ends[2];
    if (pipe(ends) != 0) _exit(30);
    pollfd writable = {ends[1], POLLOUT, 0};
    if (PollUnlessSignalled(CountedPoll, &writable, 1, nullptr, 0) != 1) _exit(31);
    raise(SIGINT);
    pollfd readable = {ends[0], POLLIN, 0};
    const timespec noWait = {0, 0};
    if (PollUnlessSignalled(CountedPoll, &readable, 1, &noWait, 1) != 0) _exit(32);
    pollsMade = 0;
    errno = 0;
    if (PollUnlessSignalled(CountedPoll, &readable, 1, nullptr, 0) != -1 || errno != EINTR ||
        pollsMade != 0)
      _exit(33);
    const pthread_t waiter = pthread_self();
    std::atomic<bool> ended{false};
    std::thread sender([&] {
      while (!ended) {
        pthread_kill(waiter, SIGTERM);
        usleep(20 * 1000);
      }
    });
    errno = 0;
    const int ready = PollUnlessSignalled(CountedPoll, &readable, 1, nullptr, 1);
    const int error = errno;
    ended = true;
    sender.join();
    if (ready != -1 || error != EINTR) _exit(34);
    _exit(0);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
