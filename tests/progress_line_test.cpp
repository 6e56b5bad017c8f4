// The progress line: on a terminal, a file that takes more than a second
// shows the share of its lines read and then that it is being written, in
// one line rewritten in place and cleared at the end; standard error that
// is no terminal, a run with workers and quick files see nothing of it.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

const std::string kClearToEnd = "\033[K";

struct TerminalRun {
  ProgramResult result;
  // What the converter wrote on its standard error, a terminal.
  std::string terminal;
};

TerminalRun RunOnTerminal(const std::string& directory,
                          const std::vector<std::string>& arguments,
                          unsigned short columns = 80) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  termios mode{};
  tcgetattr(slave, &mode);
  cfmakeraw(&mode);
  tcsetattr(slave, TCSANOW, &mode);
  TerminalRun run;
  const std::unique_ptr<ProgramProcess> converter =
      StartConverter(directory, arguments, Console::kCaptured, false, slave);
  close(slave);
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(master, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    run.terminal.append(buffer, count);
  }
  run.result = converter->Finish();
  close(master);
  return run;
}

// A net that takes the converter well over a second.
const std::string& SlowNet() {
  static const std::string net = ManyPlacesNet(50000);
  return net;
}

// The texts written between carriage returns; the first one, before any,
// is left out.
std::vector<std::string> Rewrites(const std::string& terminal) {
  std::vector<std::string> texts;
  std::istringstream parts(terminal);
  std::string part;
  std::getline(parts, part, '\r');
  EXPECT_EQ(part, "") << "text before the first carriage return";
  while (std::getline(parts, part, '\r')) texts.push_back(part);
  return texts;
}

// Checks that the terminal shows label's share of lines read, never
// falling, then "writing", then the cleared line; each text cut to width
// characters. Returns how many different shares were shown.
int ExpectProgressOf(const std::string& terminal, const std::string& label, size_t width) {
  const std::vector<std::string> texts = Rewrites(terminal);
  EXPECT_GE(texts.size(), 3u) << terminal;
  if (texts.size() < 3) return 0;
  EXPECT_EQ(texts.back(), kClearToEnd);
  int lastShare = -1;
  int shares = 0;
  bool writing = false;
  for (size_t i = 0; i + 1 < texts.size(); ++i) {
    const std::string& text = texts[i];
    const size_t shownSize = text.size() - std::min(text.size(), kClearToEnd.size());
    EXPECT_EQ(text.substr(shownSize), kClearToEnd) << text;
    const std::string shown = text.substr(0, shownSize);
    if (shown == (label + "writing").substr(0, width)) {
      writing = true;
      continue;
    }
    EXPECT_FALSE(writing) << "reading after writing";
    int share = -1;
    for (int n = 0; n <= 100 && share < 0; ++n) {
      if (shown == (label + "reading " + std::to_string(n) + "%").substr(0, width)) share = n;
    }
    EXPECT_GE(share, lastShare) << "unexpected progress text: " << shown;
    if (share != lastShare) ++shares;
    lastShare = share;
  }
  EXPECT_TRUE(writing) << terminal;
  return shares;
}

TEST(ProgressLine, FileThatTakesLongShowsHowFarItHasComeAndClearsTheLine) {
  TemporaryDirectory work;
  WriteFileBytes(work / "big.nek", SlowNet());
  WriteFileBytes(work / "small.nek", kNetHeader);
  const TerminalRun run = RunOnTerminal(work.path(), {"big.nek", "small.nek"});
  EXPECT_EQ(run.result.exitStatus, 0);
  EXPECT_EQ(run.result.standardOutput,
            "'big.nek' -> 'big.nek.tvnek'\n'small.nek' -> 'small.nek.tvnek'\n");
  EXPECT_GE(ExpectProgressOf(run.terminal, "'big.nek' ", 79), 2) << run.terminal;
}

TEST(ProgressLine, LineIsCutToTheWidthOfTheTerminal) {
  TemporaryDirectory work;
  const std::string name = "a_net_whose_name_is_longer_than_the_terminal.nek";
  WriteFileBytes(work / name, SlowNet());
  const TerminalRun run = RunOnTerminal(work.path(), {name}, 30);
  EXPECT_EQ(run.result.exitStatus, 0);
  ExpectProgressOf(run.terminal, "'" + name + "' ", 29);
}

TEST(ProgressLine, NothingOfItWithoutATerminalWithWorkersOrForQuickFiles) {
  TemporaryDirectory work;
  WriteFileBytes(work / "big.nek", SlowNet());
  WriteFileBytes(work / "small.nek", kNetHeader);
  const ProgramResult plain = RunConverterProgram(work.path(), {"big.nek"});
  EXPECT_EQ(plain.exitStatus, 0);
  EXPECT_EQ(plain.standardError, "");

  const TerminalRun workers = RunOnTerminal(work.path(), {"-j", "2", "big.nek", "small.nek"});
  EXPECT_EQ(workers.result.exitStatus, 0);
  EXPECT_EQ(workers.result.standardOutput,
            "'big.nek' -> 'big.nek.tvnek'\n'small.nek' -> 'small.nek.tvnek'\n");
  EXPECT_EQ(workers.terminal, "");

  const TerminalRun quick = RunOnTerminal(work.path(), {"small.nek", "missing.nek"});
  EXPECT_EQ(quick.result.exitStatus, 1);
  EXPECT_EQ(quick.terminal,
            "Error: can't open file 'missing.nek' (error 2: No such file or directory)\n"
            "missing.nek not found\n");
}

}  // namespace
