// Bytes written whole through a write that takes them in pieces, is
// interrupted with and without an ending signal recorded, fails, or
// takes nothing.
#include "jobs/whole_writing.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jobs/signals.h"

namespace {

// A step that records an ending signal and is interrupted by it.
constexpr long kSignalled = -1000;

// Each call of the fake write takes the next step: a count of bytes to
// take (at most those offered), a negative error number to fail with, or
// kSignalled; past the last step it takes everything.
std::vector<long> writeSteps;
size_t nextWriteStep = 0;
std::string writtenText;

ssize_t SteppedWrite(int, const void* bytes, size_t count) {
  const long step = nextWriteStep < writeSteps.size() ? writeSteps[nextWriteStep++] : 1 << 30;
  if (step == kSignalled) recordedSignal = SIGTERM;
  if (step < 0) {
    errno = step == kSignalled ? EINTR : static_cast<int>(-step);
    return -1;
  }
  const size_t taken = std::min(count, static_cast<size_t>(step));
  writtenText.append(static_cast<const char*>(bytes), taken);
  return static_cast<ssize_t>(taken);
}

TEST(WholeWriting, GoesOutWholeOrSaysHowFarAndWhyNot) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>(i * 7);
  static const struct {
    const char* what;
    std::vector<long> steps;
    WriteEnd end;
    size_t done;
    int error;
  } kCases[] = {
      {"in one write", {}, WriteEnd::kWhole, 300, 0},
      {"in pieces", {7, 100, 1}, WriteEnd::kWhole, 300, 0},
      {"interrupted without a signal", {-EINTR, 10, -EINTR}, WriteEnd::kWhole, 300, 0},
      {"interrupted by an ending signal", {10, kSignalled}, WriteEnd::kCutShort, 10, 0},
      {"a full disk", {-ENOSPC}, WriteEnd::kFailed, 0, ENOSPC},
      {"a reader gone after some", {50, -EPIPE}, WriteEnd::kFailed, 50, EPIPE},
      {"nothing taken", {120, 0}, WriteEnd::kFailed, 120, EIO},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    writeSteps = row.steps;
    nextWriteStep = 0;
    writtenText.clear();
    errno = 0;
    size_t done = 999;

    EXPECT_EQ(WriteWhole(1, SteppedWrite, text, done), row.end);

    const int error = errno;
    if (row.error != 0) {
      EXPECT_EQ(error, row.error);
    }
    EXPECT_EQ(done, row.done);
    EXPECT_EQ(writtenText, text.substr(0, row.done));
    EXPECT_EQ(nextWriteStep, row.steps.size());
    recordedSignal = 0;
  }
  writeSteps = {-EIO};
  nextWriteStep = 0;
  size_t done = 999;
  EXPECT_EQ(WriteWhole(1, SteppedWrite, std::string(), done), WriteEnd::kWhole);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(nextWriteStep, 0u);
}

}  // namespace
