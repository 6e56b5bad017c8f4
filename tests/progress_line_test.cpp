// The progress line: on a terminal, a file that takes more than a second
// shows the share of its lines read and then that it is being written, in
// one line rewritten in place and cleared at the end, after its place in
// a batch of more than one file; a run with workers shows how many files
// have ended and are running and the time left once it has taken more than
// a second; a batch ends with a summary line. Standard error that is no
// terminal sees nothing of it, and a quiet run only the file's line of
// one process.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <regex>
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
  static const std::string net = ManyPlacesNet(40000);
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

// The summary line's seconds as "N".
std::string WithoutSeconds(const std::string& text) {
  return std::regex_replace(text, std::regex(", [0-9]+\\.[0-9] s\n"), ", N s\n");
}

const std::string kSummaryStart = "nek2travix: ";

// The terminal's text up to the summary line that ends it, which goes
// into summary; all of it when there is none.
std::string BeforeSummary(const std::string& terminal, std::string& summary) {
  const size_t start = terminal.rfind(kSummaryStart);
  summary = start == std::string::npos ? "" : WithoutSeconds(terminal.substr(start));
  return terminal.substr(0, start);
}

TEST(ProgressLine, FileThatTakesLongShowsHowFarItHasComeAndClearsTheLine) {
  TemporaryDirectory work;
  WriteFileBytes(work / "big.nek", SlowNet());
  WriteFileBytes(work / "small.nek", kNetHeader);
  const TerminalRun run = RunOnTerminal(work.path(), {"big.nek", "small.nek"});
  EXPECT_EQ(run.result.exitStatus, 0);
  EXPECT_EQ(run.result.standardOutput,
            "'big.nek' -> 'big.nek.tvnek'\n'small.nek' -> 'small.nek.tvnek'\n");
  std::string summary;
  const std::string progress = BeforeSummary(run.terminal, summary);
  EXPECT_GE(ExpectProgressOf(progress, "[1/2] 'big.nek' ", 79), 2) << run.terminal;
  EXPECT_EQ(summary,
            "nek2travix: 2 files, 2 written, 0 failed, 0 up to date, 0 checked, N s\n");
}

TEST(ProgressLine, LineIsCutToTheWidthOfTheTerminal) {
  TemporaryDirectory work;
  const std::string name = "a_net_whose_name_is_longer_than_the_terminal.nek";
  WriteFileBytes(work / name, SlowNet());
  const TerminalRun run = RunOnTerminal(work.path(), {name}, 30);
  EXPECT_EQ(run.result.exitStatus, 0);
  ExpectProgressOf(run.terminal, "'" + name + "' ", 29);
}

// A net that takes the converter more than a second, but less than two.
const std::string& NetOfOverASecond() {
  static const std::string net = ManyPlacesNet(30000);
  return net;
}

TEST(ProgressLine, NothingOfItWithoutATerminal) {
  TemporaryDirectory work;
  WriteFileBytes(work / "big.nek", NetOfOverASecond());
  WriteFileBytes(work / "small.nek", kNetHeader);
  const ProgramResult plain = RunConverterProgram(work.path(), {"big.nek", "small.nek"});
  EXPECT_EQ(plain.exitStatus, 0);
  EXPECT_EQ(plain.standardError, "");
}

TEST(ProgressLine, NothingOfItWithWorkersInAQuietRun) {
  TemporaryDirectory work;
  WriteFileBytes(work / "big.nek", NetOfOverASecond());
  WriteFileBytes(work / "small.nek", kNetHeader);
  const TerminalRun quiet = RunOnTerminal(work.path(), {"-q", "-j", "2", "big.nek", "small.nek"});
  EXPECT_EQ(quiet.result.exitStatus, 0);
  EXPECT_EQ(quiet.result.standardOutput, "");
  EXPECT_EQ(quiet.terminal, "");
}

// Each text between carriage returns is a batch line of the four files,
// the files ended never falling, at most two running; then the line is
// cleared and the summary follows.
TEST(ProgressLine, RunWithWorkersShowsFilesEndedRunningAndTimeLeft) {
  TemporaryDirectory work;
  const std::vector<std::string> names = {"big.nek", "a.nek", "b.nek", "c.nek"};
  WriteFileBytes(work / "big.nek", NetOfOverASecond());
  for (size_t i = 1; i < names.size(); ++i) WriteFileBytes(work / names[i], kNetHeader);
  std::vector<std::string> arguments = {"-j", "2"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  const TerminalRun run = RunOnTerminal(work.path(), arguments);
  EXPECT_EQ(run.result.exitStatus, 0);
  std::string summary;
  const std::vector<std::string> texts = Rewrites(BeforeSummary(run.terminal, summary));
  EXPECT_EQ(summary, "nek2travix: 4 files, 4 written, 0 failed, 0 up to date, 0 checked, N s\n");
  ASSERT_GE(texts.size(), 2u) << run.terminal;
  EXPECT_EQ(texts.back(), kClearToEnd);
  const std::regex batchLine("\\[([0-4])/4\\] ([0-2]) running(, about 0:0[0-9] left)?\033\\[K");
  int lastEnded = 0;
  for (size_t i = 0; i + 1 < texts.size(); ++i) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(texts[i], parts, batchLine)) << texts[i];
    const int ended = std::stoi(parts[1]);
    EXPECT_GE(ended, lastEnded);
    EXPECT_EQ(parts[3].matched, ended > 0) << texts[i];
    lastEnded = ended;
  }
  EXPECT_EQ(lastEnded, 3) << "no line while the large net was the last one running";
}

struct QuickRun {
  std::vector<std::string> arguments;
  std::string terminal;
};

// A batch of quick files shows only what its files say and, unless it is
// quiet or has only one file, the summary.
TEST(ProgressLine, QuickBatchShowsItsSummaryOnly) {
  const std::string missing =
      "Error: can't open file 'missing.nek' (error 2: No such file or directory)\n"
      "missing.nek not found\n";
  const std::string summary =
      "nek2travix: 2 files, 1 written, 1 failed, 0 up to date, 0 checked, N s\n";
  static const QuickRun kRuns[] = {
      {{"small.nek", "missing.nek"}, missing + summary},
      {{"-j", "2", "small.nek", "missing.nek"}, missing + summary},
      {{"-q", "small.nek", "missing.nek"}, missing},
      {{"missing.nek"}, missing},
      {{"-j", "2", "small.nek"}, ""},
  };
  TemporaryDirectory work;
  WriteFileBytes(work / "small.nek", kNetHeader);
  for (const QuickRun& row : kRuns) {
    std::string command;
    for (const std::string& argument : row.arguments) command += argument + " ";
    SCOPED_TRACE(command);
    const TerminalRun run = RunOnTerminal(work.path(), row.arguments);
    EXPECT_EQ(WithoutSeconds(run.terminal), row.terminal);
  }
}

}  // namespace
