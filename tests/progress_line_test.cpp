// The progress line of the built program: on a terminal, a file that takes
// longer than a second shows the share of its lines read and then that it
// is being written, in one line rewritten in place and cleared at the end;
// standard error that is no terminal, -q, a run with workers and quick
// files see nothing of it. The file that takes long is a FIFO whose writer
// comes only after more than a second, so that no test depends on how fast
// the machine converts; what the line shows and how is tested in
// src/driver/progress_test.cpp. On a terminal a batch of more than one
// file puts each file's place before its line, a run with workers shows a
// line for the batch, and the batch ends with a summary line.
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <regex>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

const std::string kClearToEnd = "\033[K";

// Longer than the delay after which the line appears.
constexpr std::chrono::milliseconds kLateWriter(1100);

// Enough sections for the walk to read the clock several times.
const std::string& LateNet() {
  static const std::string net = ManyPlacesNet(5000);
  return net;
}

// A run of the converter in the background whose standard error is a
// pseudo-terminal, 80 columns wide, or else captured.
class RunOnTerminal {
 public:
  RunOnTerminal(const std::string& directory, const std::vector<std::string>& arguments,
                bool onTerminal = true) {
    int slave = -1;
    if (onTerminal) {
      winsize size{};
      size.ws_row = 24;
      size.ws_col = 80;
      if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return;
      }
      termios mode{};
      tcgetattr(slave, &mode);
      cfmakeraw(&mode);
      tcsetattr(slave, TCSANOW, &mode);
    }
    process_ = StartConverter(directory, arguments, Console::kCaptured, false, slave);
    if (slave >= 0) close(slave);
  }
  ~RunOnTerminal() {
    if (master_ >= 0) close(master_);
  }
  RunOnTerminal(const RunOnTerminal&) = delete;
  RunOnTerminal& operator=(const RunOnTerminal&) = delete;

  // Waits for the end; terminal is what the run wrote on it.
  ProgramResult Finish(std::string& terminal) {
    char buffer[4096];
    for (;;) {
      if (master_ < 0) break;
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      terminal.append(buffer, count);
    }
    return process_ != nullptr ? process_->Finish() : ProgramResult();
  }

 private:
  int master_ = -1;
  std::unique_ptr<ProgramProcess> process_;
};

// Writes the net into the FIFO once the delay has passed.
void FeedLate(const std::string& fifo) {
  std::this_thread::sleep_for(kLateWriter);
  WriteIntoFifo(fifo, LateNet());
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
// falling, then "writing", then the cleared line. Returns how many
// different shares were shown.
int ExpectProgressOf(const std::string& terminal, const std::string& label) {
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
    if (shown == label + "writing") {
      writing = true;
      continue;
    }
    EXPECT_FALSE(writing) << "reading after writing";
    int share = -1;
    for (int n = 0; n <= 100 && share < 0; ++n) {
      if (shown == label + "reading " + std::to_string(n) + "%") share = n;
    }
    EXPECT_GE(share, lastShare) << "unexpected progress text: " << shown;
    if (share != lastShare) ++shares;
    lastShare = share;
  }
  EXPECT_TRUE(writing) << terminal;
  return shares;
}

const std::string kSummaryStart = "nek2travix: ";

// The terminal up to the summary line, which goes into summary with its
// seconds as N.
std::string BeforeSummary(const std::string& terminal, std::string& summary) {
  const size_t start = terminal.rfind(kSummaryStart);
  summary = start == std::string::npos
                ? ""
                : std::regex_replace(terminal.substr(start), std::regex(", [0-9]+\\.[0-9] s\n"),
                                     ", N s\n");
  return terminal.substr(0, start == std::string::npos ? terminal.size() : start);
}

TEST(ProgressLine, FileThatTakesLongShowsHowFarItHasComeAndClearsTheLine) {
  // The escape byte is shown escaped on the terminal, and only there.
  const std::string late = "late\x1b.nek";
  TemporaryDirectory work;
  ASSERT_EQ(mkfifo((work / late).c_str(), 0644), 0);
  WriteFileBytes(work / "small.nek", kNetHeader);
  RunOnTerminal run(work.path(), {late, "small.nek"});
  FeedLate(work / late);
  std::string terminal;
  const ProgramResult result = run.Finish(terminal);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput,
            "'" + late + "' -> '" + late + ".tvnek'\n'small.nek' -> 'small.nek.tvnek'\n");
  std::string summary;
  const std::string progress = BeforeSummary(terminal, summary);
  EXPECT_GE(ExpectProgressOf(progress, "[1/2] 'late\\x1b.nek' "), 2) << terminal;
  EXPECT_EQ(summary, "nek2travix: 2 files, 2 written, 0 failed, 0 up to date, 0 checked, N s\n");

  TemporaryDirectory plain;
  WriteFileBytes(plain / late, LateNet());
  ASSERT_EQ(RunConverterProgram(plain.path(), {late}).exitStatus, 0);
  EXPECT_EQ(ReadFileBytes(work / (late + ".tvnek")), ReadFileBytes(plain / (late + ".tvnek")));
}

TEST(ProgressLine, NothingOfItWithoutATerminalOrWithQuiet) {
  const std::string converted =
      "'late.nek' -> 'late.nek.tvnek'\n'small.nek' -> 'small.nek.tvnek'\n";
  const struct {
    const char* what;
    std::vector<std::string> options;
    bool onTerminal;
    std::string standardOutput;
  } kCases[] = {
      {"standard error is no terminal", {}, false, converted},
      {"-q", {"-q"}, true, ""},
      {"-q -j 2", {"-q", "-j", "2"}, true, ""},
  };
  // The runs go side by side, so that their FIFOs are fed after one wait.
  std::vector<std::unique_ptr<TemporaryDirectory>> works;
  std::vector<std::unique_ptr<RunOnTerminal>> runs;
  for (const auto& row : kCases) {
    works.push_back(std::make_unique<TemporaryDirectory>());
    const TemporaryDirectory& work = *works.back();
    ASSERT_EQ(mkfifo((work / "late.nek").c_str(), 0644), 0);
    WriteFileBytes(work / "small.nek", kNetHeader);
    std::vector<std::string> arguments = row.options;
    arguments.insert(arguments.end(), {"late.nek", "small.nek"});
    runs.push_back(std::make_unique<RunOnTerminal>(work.path(), arguments, row.onTerminal));
  }
  std::this_thread::sleep_for(kLateWriter);
  for (const auto& work : works) WriteIntoFifo(*work / "late.nek", LateNet());
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(kCases[i].what);
    std::string terminal;
    const ProgramResult result = runs[i]->Finish(terminal);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, kCases[i].standardOutput);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(terminal, "");
    EXPECT_TRUE(FileExists(*works[i] / "late.nek.tvnek"));
  }
}

TEST(ProgressLine, NothingOfItForQuickFiles) {
  TemporaryDirectory work;
  WriteFileBytes(work / "small.nek", kNetHeader);
  RunOnTerminal run(work.path(), {"small.nek", "missing.nek"});
  std::string terminal;
  EXPECT_EQ(run.Finish(terminal).exitStatus, 1);
  std::string summary;
  EXPECT_EQ(BeforeSummary(terminal, summary),
            "Error: can't open file 'missing.nek' (error 2: No such file or directory)\n"
            "missing.nek not found\n");
  EXPECT_EQ(summary, "nek2travix: 2 files, 1 written, 1 failed, 0 up to date, 0 checked, N s\n");
}

// Each text between carriage returns is a batch line of the four files,
// the files ended never falling, at most two running; then the line is
// cleared and the summary follows. The first file is a FIFO fed only after
// more than a second, while the others have ended.
TEST(ProgressLine, RunWithWorkersShowsFilesEndedRunningAndTimeLeft) {
  TemporaryDirectory work;
  const std::vector<std::string> names = {"late.nek", "a.nek", "b.nek", "c.nek"};
  ASSERT_EQ(mkfifo((work / "late.nek").c_str(), 0644), 0);
  for (size_t i = 1; i < names.size(); ++i) WriteFileBytes(work / names[i], kNetHeader);
  std::vector<std::string> arguments = {"-j", "2"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  RunOnTerminal run(work.path(), arguments);
  FeedLate(work / "late.nek");
  std::string terminal;
  EXPECT_EQ(run.Finish(terminal).exitStatus, 0);
  std::string summary;
  const std::vector<std::string> texts = Rewrites(BeforeSummary(terminal, summary));
  EXPECT_EQ(summary, "nek2travix: 4 files, 4 written, 0 failed, 0 up to date, 0 checked, N s\n");
  ASSERT_GE(texts.size(), 2u) << terminal;
  EXPECT_EQ(texts.back(), kClearToEnd);
  const std::regex batchLine("\\[([0-4])/4\\] ([0-2]) running(, about [0-9]:[0-9][0-9] left)?\033\\[K");
  int lastEnded = 0;
  for (size_t i = 0; i + 1 < texts.size(); ++i) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(texts[i], parts, batchLine)) << texts[i];
    const int ended = std::stoi(parts[1]);
    EXPECT_GE(ended, lastEnded);
    EXPECT_EQ(parts[3].matched, ended > 0) << texts[i];
    lastEnded = ended;
  }
  EXPECT_EQ(lastEnded, 3) << "no line while the late net was the last one running";
}

}  // namespace
