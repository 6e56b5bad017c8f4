// The progress line as a terminal sees it, under a clock the test moves:
// nothing until the file has converted for longer than the delay, then
// the share of its lines read and "writing", each text written once, cut
// to the width of the terminal and cleared when the file ends or other
// text comes; nothing at all when the line is not wanted or standard error
// is no terminal.
#include "records/progress.h"

#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "readers/file_names.h"

namespace {

using std::chrono::steady_clock;

steady_clock::time_point fakeNow;

steady_clock::time_point FakeClock() { return fakeNow; }

// Written after the text under test, so that reading up to it reads all
// that the progress line wrote before it, and nothing when it wrote none.
const std::string kMarker = "<marker>";

const std::string kClear = "\r\033[K";

std::string Shown(const std::string& text) { return "\r" + text + "\033[K"; }

// Writes the marker on standard error and reads what descriptor, the
// other end of standard error, gives up to it.
std::string ReadUpToMarker(int descriptor) {
  fflush(stderr);
  EXPECT_EQ(write(STDERR_FILENO, kMarker.data(), kMarker.size()),
            static_cast<ssize_t>(kMarker.size()));
  std::string text;
  char buffer[256];
  while (text.size() < kMarker.size() ||
         text.compare(text.size() - kMarker.size(), kMarker.size(), kMarker) != 0) {
    const ssize_t count = read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ADD_FAILURE() << "the marker did not come back";
      return text;
    }
    text.append(buffer, count);
  }
  return text.substr(0, text.size() - kMarker.size());
}

// Standard error on a raw pseudo-terminal, read at its other end, and the
// progress line enabled there with the fake clock.
class ProgressOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &terminal_, nullptr, nullptr, &size), 0);
    termios mode{};
    ASSERT_EQ(tcgetattr(terminal_, &mode), 0);
    cfmakeraw(&mode);
    ASSERT_EQ(tcsetattr(terminal_, TCSANOW, &mode), 0);
    RedirectStandardError(terminal_);
    savedClock_ = progressClock;
    savedDelay_ = progressDelay;
    progressClock = FakeClock;
    progressDelay = std::chrono::seconds(1);
    EnableProgressOnTerminal(true);
  }

  void TearDown() override {
    EndFileProgress();
    RestoreStandardError();
    EnableProgressOnTerminal(false);
    progressClock = savedClock_;
    progressDelay = savedDelay_;
    if (master_ >= 0) close(master_);
    if (terminal_ >= 0) close(terminal_);
  }

  void RedirectStandardError(int descriptor) {
    fflush(stderr);
    if (savedError_ < 0) savedError_ = dup(STDERR_FILENO);
    ASSERT_EQ(dup2(descriptor, STDERR_FILENO), STDERR_FILENO);
  }

  void RestoreStandardError() {
    if (savedError_ < 0) return;
    fflush(stderr);
    dup2(savedError_, STDERR_FILENO);
    close(savedError_);
    savedError_ = -1;
  }

  void SetColumns(unsigned short columns) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    ASSERT_EQ(ioctl(terminal_, TIOCSWINSZ, &size), 0);
  }

  // Starts the file of that name, as bytes, and lets the clock pass the
  // delay.
  void StartLateFile(const std::string& name) {
    StartFileProgress(NameFromBytes(name.c_str()));
    fakeNow += progressDelay + std::chrono::nanoseconds(1);
  }

  // What reached the terminal since the last call.
  std::string Written() { return ReadUpToMarker(master_); }

  int master_ = -1;
  int terminal_ = -1;
  int savedError_ = -1;
  steady_clock::time_point (*savedClock_)() = nullptr;
  steady_clock::duration savedDelay_{};
};

TEST_F(ProgressOnTerminal, AppearsOnlyOnceTheFileHasTakenLongerThanTheDelay) {
  StartFileProgress("net.nek");
  ShowLinesRead(1, 4);
  ShowWriting();
  fakeNow += progressDelay;
  ShowLinesRead(1, 4);
  ShowWriting();
  EXPECT_EQ(Written(), "");
  fakeNow += std::chrono::nanoseconds(1);
  ShowLinesRead(1, 4);
  EXPECT_EQ(Written(), Shown("'net.nek' reading 25%"));

  progressDelay = std::chrono::minutes(5);
  StartFileProgress("next.nek");
  fakeNow += std::chrono::minutes(4);
  ShowWriting();
  EXPECT_EQ(Written(), "") << "the delay is counted from the start of each file";
  fakeNow += std::chrono::minutes(1) + std::chrono::nanoseconds(1);
  ShowWriting();
  EXPECT_EQ(Written(), Shown("'next.nek' writing"));
}

TEST_F(ProgressOnTerminal, ShowsEachTextOnceAndClearsTheLineAtTheEnd) {
  StartLateFile("dir/net.nek");
  ShowLinesRead(0, 3);
  ShowLinesRead(1, 3);
  ShowLinesRead(1, 3);
  ShowLinesRead(2, 3);
  ShowLinesRead(3, 3);
  ShowWriting();
  ShowWriting();
  EXPECT_EQ(Written(), Shown("'net.nek' reading 0%") + Shown("'net.nek' reading 33%") +
                           Shown("'net.nek' reading 66%") + Shown("'net.nek' reading 100%") +
                           Shown("'net.nek' writing"));
  ShowLinesRead(5, 0);
  EXPECT_EQ(Written(), "") << "a share of no lines";
  EndFileProgress();
  EXPECT_EQ(Written(), kClear);
  ShowWriting();
  EndFileProgress();
  EXPECT_EQ(Written(), "") << "after the end of the file";

  StartLateFile("quick.nek");
  EndFileProgress();
  EXPECT_EQ(Written(), "") << "a line that never showed is not cleared";
}

TEST_F(ProgressOnTerminal, OtherTextClearsTheLineAndTheNextShowingWritesItAgain) {
  StartLateFile("net.nek");
  ShowWriting();
  ClearProgressLine();
  ClearProgressLine();
  ShowWriting();
  ClearProgressLine();
  EXPECT_EQ(Written(), Shown("'net.nek' writing") + kClear + Shown("'net.nek' writing") + kClear);
}

TEST_F(ProgressOnTerminal, NothingOfItWhenNotWanted) {
  EnableProgressOnTerminal(false);
  StartLateFile("net.nek");
  ShowLinesRead(1, 2);
  ShowWriting();
  EndFileProgress();
  EXPECT_EQ(Written(), "");
}

TEST_F(ProgressOnTerminal, LineIsCutToOneColumnLessThanTheTerminalIsWide) {
  static const struct {
    unsigned short columns;
    std::string shown;
  } kCases[] = {
      {80, "'a_long_name.nek' writing"},
      {26, "'a_long_name.nek' writing"},
      {25, "'a_long_name.nek' writin"},
      {10, "'a_long_n"},
      {2, "'"},
      // A width of one column or none is taken for no width at all.
      {1, "'a_long_name.nek' writing"},
      {0, "'a_long_name.nek' writing"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.columns);
    SetColumns(row.columns);
    StartLateFile("a_long_name.nek");
    ShowWriting();
    EndFileProgress();
    EXPECT_EQ(Written(), Shown(row.shown) + kClear);
  }
}

TEST_F(ProgressOnTerminal, ControlBytesOfTheNameAreEscaped) {
  static const struct {
    std::string name;
    std::string label;
  } kCases[] = {
      {"a\nb.nek", "'a\\x0ab.nek'"},
      {"\x1b[2J\r.nek", "'\\x1b[2J\\x0d.nek'"},
      {"\x01\x1f\x7f", "'\\x01\\x1f\\x7f'"},
      {"tab\there/x\t.nek", "'x\\x09.nek'"},
      {" ~\x80\xe9\xff.nek", "' ~\x80\xe9\xff.nek'"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.label);
    StartFileProgress(NameFromBytes(row.name.c_str()));
    fakeNow += progressDelay + std::chrono::nanoseconds(1);
    ShowWriting();
    EndFileProgress();
    EXPECT_EQ(Written(), Shown(row.label + " writing") + kClear);
  }
}

TEST(ProgressOnOtherOutput, NothingIsWrittenWhereStandardErrorIsNoTerminal) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  fflush(stderr);
  const int savedError = dup(STDERR_FILENO);
  ASSERT_EQ(dup2(ends[1], STDERR_FILENO), STDERR_FILENO);
  steady_clock::time_point (*const savedClock)() = progressClock;
  progressClock = FakeClock;
  EnableProgressOnTerminal(true);
  StartFileProgress("net.nek");
  fakeNow += std::chrono::hours(1);
  ShowLinesRead(1, 2);
  ShowWriting();
  EndFileProgress();
  const std::string written = ReadUpToMarker(ends[0]);
  dup2(savedError, STDERR_FILENO);
  close(savedError);
  close(ends[0]);
  close(ends[1]);
  EnableProgressOnTerminal(false);
  progressClock = savedClock;
  EXPECT_EQ(written, "");
}

// The time left of the batch line, as a clock shows it.
TEST(ClockText, MinutesAndSecondsAndHoursFromAnHourOn) {
  static const struct {
    double seconds;
    const char* text;
  } kTimes[] = {
      {0, "0:00"},          {0.49, "0:00"},       {0.5, "0:01"},       {59.4, "0:59"},
      {59.5, "1:00"},       {754, "12:34"},       {3599.4, "59:59"},   {3599.5, "1:00:00"},
      {3661, "1:01:01"},    {86399, "23:59:59"},  {360000, "100:00:00"},
  };
  for (const auto& row : kTimes) EXPECT_EQ(ClockText(row.seconds), row.text) << row.seconds;
}

}  // namespace
