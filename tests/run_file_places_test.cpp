// Where the files of a run go: a log or page named by a descriptor goes
// through it, in order with the console; one at a device or FIFO is
// written into it, which stays what it was; a socket fails; a document or
// picture never replaces a device node, FIFO or socket; and a run refused
// for files that would stand in each other's places leaves every file as
// it was, dangling links included.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/program_runner.h"

namespace {

const std::string kBothWritten = "'a.nek' -> 'a.nek.tvnek'\n'b.nek' -> 'b.nek.tvnek'\n";

void WriteTwoNets(const TemporaryDirectory& work) {
  for (const char* name : {"a.nek", "b.nek"}) WriteFileBytes(work / name, kNetHeader);
}

mode_t KindAt(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

std::string LinkTarget(const std::string& path) {
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length < 0 ? std::string() : std::string(target, length);
}

// Reads a FIFO in a thread of its own, from the moment it is made: its
// reading end is open at once, and read until the run's writer has closed
// it. Finish waits for that, or, for a run that never opened the FIFO,
// takes what is there.
class FifoReader {
 public:
  explicit FifoReader(std::string path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
    fifo_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fifo_, 0);
    thread_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        // A FIFO that no writer has opened yet gives no hang-up.
        pollfd wait = {fifo_, POLLIN, 0};
        const int ready = poll(&wait, 1, 20);
        const ssize_t count = ready > 0 ? read(fifo_, buffer, sizeof buffer) : -1;
        if (count > 0) {
          read_.append(buffer, count);
        } else if ((ready > 0 && count == 0) || (ready == 0 && stop_)) {
          return;
        }
      }
    });
  }
  ~FifoReader() {
    if (thread_.joinable()) Finish();
  }
  std::string Finish() {
    stop_ = true;
    thread_.join();
    close(fifo_);
    return read_;
  }

 private:
  int fifo_ = -1;
  std::atomic<bool> stop_{false};
  std::string read_;
  std::thread thread_;
};

void MakeSocket(const std::string& path) {
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(listener);
}

// The log's lines are the files' and the summary's, in order.
void ExpectLogLines(const std::vector<std::string>& lines, size_t files) {
  ASSERT_EQ(lines.size(), files + 1);
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(nlohmann::json::accept(lines[i])) << lines[i];
    EXPECT_EQ(nlohmann::json::parse(lines[i]).at("type"), i < files ? "file" : "summary");
  }
}

// The page named /dev/stdout is written by a user without special rights,
// who could not replace the system's link should the page ever be renamed
// over it.
TEST(RunFilePlaces, LogAndPageNamedByADescriptorGoThroughItInOrderWithTheConsole) {
  for (const char* page : {"/dev/stdout", "/dev/fd/1"}) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j", "2"}}) {
      SCOPED_TRACE(std::string(page) + (options.empty() ? "" : ", with -j 2"));
      TemporaryDirectory work;
      WriteTwoNets(work);
      chmod(work.path().c_str(), 0777);
      std::vector<std::string> arguments = options;
      arguments.insert(arguments.end(),
                       {std::string("--report=") + page, "--log=/dev/fd/2", "a.nek", "b.nek"});
      const ProgramResult result = page[5] == 's'
                                       ? RunConverterUnprivileged(work.path(), arguments)
                                       : RunConverterProgram(work.path(), arguments);
      EXPECT_EQ(result.exitStatus, 0);
      ASSERT_EQ(result.standardOutput.compare(0, kBothWritten.size(), kBothWritten), 0)
          << result.standardOutput;
      const std::string written = result.standardOutput.substr(kBothWritten.size());
      EXPECT_EQ(written.compare(0, 15, "<!DOCTYPE html>"), 0);
      EXPECT_EQ(XmlWellFormednessError(written), "");
      ExpectLogLines(Lines(result.standardError), 2);
      EXPECT_EQ(ListDirectory(work.path()),
                (std::vector<std::string>{"a.nek", "a.nek.tvnek", "b.nek", "b.nek.tvnek"}));
    }
  }
  EXPECT_EQ(KindAt("/dev/stdout"), S_IFLNK);
}

TEST(RunFilePlaces, LogOnStandardOutputFollowsEachConsoleLine) {
  TemporaryDirectory work;
  WriteTwoNets(work);
  const ProgramResult result =
      RunConverterProgram(work.path(), {"--log=/dev/stdout", "a.nek", "b.nek"});
  EXPECT_EQ(result.exitStatus, 0);
  const std::vector<std::string> lines = Lines(result.standardOutput);
  ASSERT_EQ(lines.size(), 5u) << result.standardOutput;
  EXPECT_EQ(lines[0], "'a.nek' -> 'a.nek.tvnek'");
  EXPECT_EQ(nlohmann::json::parse(lines[1]).at("input"), "a.nek");
  EXPECT_EQ(lines[2], "'b.nek' -> 'b.nek.tvnek'");
  EXPECT_EQ(nlohmann::json::parse(lines[3]).at("input"), "b.nek");
  EXPECT_EQ(nlohmann::json::parse(lines[4]).at("type"), "summary");
}

TEST(RunFilePlaces, LogAndPageIntoFifosAreReadByTheirReadersAndStayFifos) {
  TemporaryDirectory work;
  WriteTwoNets(work);
  FifoReader log(work / "log.fifo");
  FifoReader page(work / "page.fifo");
  const ProgramResult result = RunConverterProgram(
      work.path(), {"--log=log.fifo", "--report=page.fifo", "a.nek", "b.nek"});
  const std::string logged = log.Finish();
  const std::string paged = page.Finish();
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, kBothWritten);
  EXPECT_EQ(result.standardError, "");
  ExpectLogLines(Lines(logged), 2);
  EXPECT_EQ(XmlWellFormednessError(paged), "");
  EXPECT_NE(paged.find("a.nek"), std::string::npos);
  EXPECT_EQ(KindAt(work / "log.fifo"), S_IFIFO);
  EXPECT_EQ(KindAt(work / "page.fifo"), S_IFIFO);
}

// A device node of the null device made in the work directory, so that
// the system's own is never at stake.
TEST(RunFilePlaces, LogAndPageIntoADeviceLeaveItADevice) {
  TemporaryDirectory work;
  if (mknod((work / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "no device node can be made here (needs CAP_MKNOD)";
  const int probe = open((work / "null").c_str(), O_WRONLY);
  if (probe < 0) GTEST_SKIP() << "a device node made here cannot be opened (nodev)";
  close(probe);
  ASSERT_EQ(symlink("null", (work / "link").c_str()), 0);
  WriteTwoNets(work);
  for (const char* option : {"--report=null", "--report=link", "--log=null", "--log=link"}) {
    SCOPED_TRACE(option);
    const ProgramResult result = RunConverterProgram(work.path(), {option, "a.nek", "b.nek"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, kBothWritten);
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(KindAt(work / "null"), S_IFCHR);
    EXPECT_EQ(LinkTarget(work / "link"), "null");
    EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"a.nek", "a.nek.tvnek", "b.nek",
                                                                    "b.nek.tvnek", "link", "null"}));
  }
}

// A full device and a socket fail the log and the page with their
// reasons and stay what they were. As root the full device is made in the
// work directory; a user without that right, who cannot replace the
// system's, is given the system's.
TEST(RunFilePlaces, LogOrPageAtAFullDeviceOrASocketFailsWithItsReason) {
  TemporaryDirectory work;
  WriteTwoNets(work);
  std::string full = "/dev/full";
  if (geteuid() == 0) {
    full = work / "full";
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
      GTEST_SKIP() << "no device node can be made here";
  }
  MakeSocket(work / "socket");
  const struct {
    std::string path;
    const char* reason;
    mode_t kind;
  } kCases[] = {
      {full, "No space left on device", S_IFCHR},
      {work / "socket", "No such device or address", S_IFSOCK},
  };
  for (const auto& row : kCases) {
    for (const char* option : {"--report=", "--log="}) {
      SCOPED_TRACE(option + row.path);
      const ProgramResult result =
          RunConverterProgram(work.path(), {option + row.path, "a.nek", "b.nek"});
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.standardOutput, kBothWritten);
      EXPECT_EQ(result.standardError, "nek2travix: " + row.path + ": " + row.reason + "\n");
      EXPECT_EQ(KindAt(row.path), row.kind);
    }
  }
}

// A document or picture whose own path is a FIFO or socket fails, and
// --check says so as well; one whose path is a link to a FIFO replaces the
// link.
TEST(RunFilePlaces, DocumentOrPictureNeverReplacesAFifoOrSocket) {
  static const struct {
    const char* what;
    const char* setup;
    std::vector<std::string> options;
    const char* said;
    const char* standing;
    mode_t kind;
  } kCases[] = {
      {"a FIFO document", "mkfifo a.nek.tvnek", {},
       "nek2travix: a.nek.tvnek: is a FIFO, which no output replaces\n", "a.nek.tvnek", S_IFIFO},
      {"a FIFO picture", "mkfifo a.nek.svg", {"--svg"},
       "nek2travix: a.nek.svg: is a FIFO, which no output replaces\n", "a.nek.svg", S_IFIFO},
      {"a socket document", "", {}, "nek2travix: a.nek.tvnek: is a socket, which no output replaces\n",
       "a.nek.tvnek", S_IFSOCK},
      {"a link to a FIFO", "mkfifo f && ln -s f a.nek.tvnek", {}, "", "f", S_IFIFO},
  };
  for (const auto& row : kCases) {
    for (const bool check : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (check ? ", --check" : ""));
      TemporaryDirectory work;
      WriteFileBytes(work / "a.nek", kNetHeader);
      if (row.kind == S_IFSOCK) MakeSocket(work / row.standing);
      std::vector<std::string> arguments = row.options;
      if (check) arguments.push_back("--check");
      arguments.push_back("a.nek");
      const ProgramResult result = RunConverterAfterShell(work.path(), row.setup, arguments);
      const bool fails = row.said[0] != 0;
      EXPECT_EQ(result.exitStatus, fails ? 1 : 0);
      EXPECT_EQ(result.standardError, row.said);
      EXPECT_EQ(result.standardOutput,
                fails ? "'a.nek' Unable to write 'a.nek.tvnek'!\n"
                      : std::string("'a.nek' -> 'a.nek.tvnek'") + (check ? " (checked)" : "") + "\n");
      EXPECT_EQ(KindAt(work / row.standing), row.kind);
      if (!fails && !check) {
        EXPECT_EQ(KindAt(work / "a.nek.tvnek"), S_IFREG) << "the link is replaced";
      }
    }
  }
}

// Each run is refused before anything is made; the links, dangling or
// not, and the files are as they were.
TEST(RunFilePlaces, RefusedRunLeavesEveryFileAsItWas) {
  static const struct {
    const char* what;
    const char* setup;
    std::vector<std::string> arguments;
    const char* complaint;
  } kCases[] = {
      {"a log that is a dangling link to the page", "ln -s page.html log",
       {"--log=log", "--report=page.html", "a.nek", "b.nek"},
       "The report 'page.html' is the log 'log' of the run."},
      {"a log that is a dangling link to a document", "ln -s b.nek.tvnek log",
       {"--log=log", "a.nek", "b.nek"}, "The log 'log' is the document 'b.nek.tvnek' of the batch."},
      {"a page that is a dangling link to a picture", "ln -s a.nek.svg page",
       {"--svg", "--report=page", "a.nek", "b.nek"},
       "The report 'page' is the picture 'a.nek.svg' of the batch."},
      {"a log on standard output with '-'", "", {"--log=/dev/stdout", "-"},
       "The log '/dev/stdout' is standard output, which takes the document of '-'."},
      {"a page in the file standard output is", "exec >page.html", {"--report=page.html", "-"},
       "The report 'page.html' is standard output, which takes the document of '-'."},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    WriteTwoNets(work);
    const ProgramResult result = RunConverterAfterShell(work.path(), row.setup, row.arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, WrongCommandLineText(row.complaint));
    std::vector<std::string> before = ListDirectory(work.path());
    TemporaryDirectory fresh;
    WriteTwoNets(fresh);
    ASSERT_EQ(system(("cd '" + fresh.path() + "' && " + (row.setup[0] ? row.setup : "true")).c_str()),
              0);
    EXPECT_EQ(before, ListDirectory(fresh.path()));
    for (const std::string& name : before) {
      EXPECT_EQ(KindAt(work / name), KindAt(fresh / name)) << name;
      EXPECT_EQ(LinkTarget(work / name), LinkTarget(fresh / name)) << name;
      if (KindAt(work / name) == S_IFREG) {
        EXPECT_EQ(ReadFileBytes(work / name), ReadFileBytes(fresh / name)) << name;
      }
    }
  }
}

// The list of --files-from counts as an input: a document in its place
// fails its file, and the list is kept.
TEST(RunFilePlaces, ListInTheDocumentsPlaceIsKept) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-j", "2"},
                                                  {"--check"}}) {
    SCOPED_TRACE(options.empty() ? "serial" : options[0]);
    TemporaryDirectory work;
    WriteTwoNets(work);
    WriteFileBytes(work / "a.nek.tvnek", "a.nek\nb.nek\n");
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"--files-from", "a.nek.tvnek"});
    const ProgramResult result = RunConverterProgram(work.path(), arguments);
    const bool check = options.size() == 1;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput,
              std::string("'a.nek' Unable to write 'a.nek.tvnek'!\n'b.nek' -> 'b.nek.tvnek'") +
                  (check ? " (checked)" : "") + "\n");
    EXPECT_EQ(result.standardError, "nek2travix: a.nek.tvnek: would replace an input file\n");
    EXPECT_EQ(ReadFileBytes(work / "a.nek.tvnek"), "a.nek\nb.nek\n");
  }
}

}  // namespace
