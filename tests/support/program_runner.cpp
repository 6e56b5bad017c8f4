/*
 * Runs the converter as a child process, collects its exit status and output, and helps tests to
 * prepare input and examine what was written. Every run goes through ProgramProcess: the
 * constructor spawns the child, Running and FeedInput deal with it meanwhile, and Finish waits for
 * it and reads the captured files back. The functions that start a run differ in the arguments,
 * environment and streams they hand over. The waiting helpers poll the file system and /proc, so
 * that a test can act at a chosen moment. The functions at the end parse converter output with
 * libxml2.
 */
#include "support/program_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

extern char** environ;

namespace {

// Copies the environment of this process without LC_ALL and LANG, so that the locale of whoever
// runs the tests does not reach the child through them. An empty locale leaves both unset; any
// other is given as LC_ALL, which outranks the remaining LC_ variables.
std::vector<std::string> EnvironmentWithLocale(const std::string& locale) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    // The '=' belongs to the prefix, so LANGUAGE is kept.
    if (entry.rfind("LC_ALL=", 0) == 0 || entry.rfind("LANG=", 0) == 0)
      continue;
    variables.push_back(entry);
  }
  if (!locale.empty()) variables.push_back("LC_ALL=" + locale);
  return variables;
}

// The pointers lead into texts, which must stay alive and unchanged while they are used. The null
// pointer at the end is how posix_spawn finds the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Works through descriptors rather than paths, so that a tree whose paths
// are too long to name is removed too.
void RemoveTreeAt(int parent, const char* name) {
  struct stat status;
  // A symbolic link is judged as itself, so the link is removed and its target left alone.
  if (fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(status.st_mode)) {
    unlinkat(parent, name, 0);
    return;
  }
  // A test may have left the directory unreadable; one whose mode cannot be
  // changed may be readable all the same, so a refusal is passed over.
  [[maybe_unused]] const int madeReadable = fchmodat(parent, name, 0700, 0);
  const int directory = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (directory >= 0) {
    // ListOpenDirectory closes the descriptor it is given, while this one is still needed to
    // remove the entries; hence the duplicate.
    for (const std::string& entryName : ListOpenDirectory(dup(directory)))
      RemoveTreeAt(directory, entryName.c_str());
    close(directory);
  }
  // Succeeds only once the directory is empty, so it comes after its entries.
  unlinkat(parent, name, AT_REMOVEDIR);
}

ProgramResult RunProgram(const std::string& directory, std::vector<std::string> argv,
                         std::vector<std::string> envp) {
  ProgramProcess process(directory, std::move(argv), std::move(envp), Console::kCaptured,
                         false);
  return process.Finish();
}

// prefix is empty or ends in '/'. Directories are listed with a trailing '/' and then entered.
// Because lstat does not follow links, a link to a directory is listed like a file, and a link
// loop cannot make the recursion endless.
void ListTreeInto(const std::string& root, const std::string& prefix,
                  std::vector<std::string>& paths) {
  for (const std::string& name : ListDirectory(root + "/" + prefix)) {
    struct stat status;
    const std::string path = prefix + name;
    if (lstat((root + "/" + path).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      paths.push_back(path + "/");
      ListTreeInto(root, path + "/", paths);
    } else {
      paths.push_back(path);
    }
  }
}

// The arguments for /bin/sh to run setup and then become the converter.
std::vector<std::string> ConverterAfterShell(const std::string& setup,
                                             const std::vector<std::string>& arguments) {
  // The shell takes the first argument after the script, the converter, as $0 and the rest as
  // "$@", so the arguments need no quoting. exec keeps the process id, so a signal sent to the
  // child reaches the converter itself, and limits set by setup stay in force.
  std::vector<std::string> argv = {"/bin/sh", "-c", setup + "\nexec \"$0\" \"$@\"",
                                   NEK2TRAVIX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

}  // namespace

ProgramResult RunConverterProgram(const std::string& directory,
                                  const std::vector<std::string>& arguments,
                                  const std::string& locale) {
  std::vector<std::string> argv = {NEK2TRAVIX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(directory, argv, EnvironmentWithLocale(locale));
}

ProgramResult RunConverterAfterShell(const std::string& directory,
                                     const std::string& setup,
                                     const std::vector<std::string>& arguments,
                                     const std::string& locale) {
  return RunProgram(directory, ConverterAfterShell(setup, arguments),
                    EnvironmentWithLocale(locale));
}

ProgramResult RunConverterUnprivileged(const std::string& directory,
                                       const std::vector<std::string>& arguments) {
  // Permission bits do not hold root back, so a test of an unreadable file needs another user.
  // Without root the ordinary run will do.
  if (geteuid() != 0) return RunConverterProgram(directory, arguments);
  std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=nobody",
                                   "--regid=nogroup", "--clear-groups",
                                   NEK2TRAVIX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(directory, argv, EnvironmentWithLocale("C"));
}

MeasuredRun RunConverterMeasured(const std::string& directory,
                                 const std::vector<std::string>& arguments) {
  TemporaryDirectory report;
  std::vector<std::string> argv = {NEK2TRAVIX_PEAK_MEMORY, report / "peak",
                                   NEK2TRAVIX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  MeasuredRun run;
  run.result =
      RunProgram(directory, argv, {"LC_ALL=C", "ASAN_OPTIONS=quarantine_size_mb=0"});
  const std::string peak = ReadFileBytes(report / "peak");
  // Without a report the peak keeps its initial value, since stol would throw on an empty text.
  if (!peak.empty()) run.maxResidentKilobytes = std::stol(peak);
  return run;
}

TemporaryDirectory::TemporaryDirectory()
    : TemporaryDirectory(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") {}

TemporaryDirectory::TemporaryDirectory(const std::string& base) {
  std::string pattern = base + "/nek2travix-test-XXXXXX";
  // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() { RemoveTreeAt(AT_FDCWD, path_.c_str()); }

std::string TemporaryDirectory::operator/(const std::string& name) const {
  return path_ + "/" + name;
}

// A file that is missing or cannot be opened gives an empty string, the same as an empty file.
// Finish relies on this for streams that were not captured, and ChildrenOf for processes that have
// just ended.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  // Flushing here brings out a write error, which the destructor of the stream would swallow.
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

std::string ManyPlacesNet(size_t places) {
  std::string net = kNetHeader;
  // Places are numbered from 1, and each takes four lines: ManyPlacesNet(2) is the header followed
  // by eight lines for places 1 and 2.
  for (size_t i = 1; i <= places; ++i) {
    const std::string number = std::to_string(i);
    net += "P {" + number + "\nx \"place " + number + "\" 0 1 0 [0] 0\nM 0 I " + number +
           " N 0 " + number + " 40 -15 -20 0 0\n}\n";
  }
  return net;
}

void WriteIntoFifo(const std::string& path, const std::string& bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int fifo = -1;
  // With O_NONBLOCK, opening a FIFO for writing fails until some process has it open for reading.
  // Trying again until the deadline keeps the test from hanging when no reader comes.
  while ((fifo = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (fifo < 0) return;
  // Clears O_NONBLOCK, so that a write waits when the FIFO is full instead of failing.
  fcntl(fifo, F_SETFL, 0);
  for (size_t written = 0; written < bytes.size();) {
    const ssize_t count = write(fifo, bytes.data() + written, bytes.size() - written);
    if (count <= 0) break;
    written += static_cast<size_t>(count);
  }
  close(fifo);
}

bool FileExists(const std::string& path) {
  struct stat status;
  // lstat makes a dangling link count as existing.
  return lstat(path.c_str(), &status) == 0;
}

std::vector<std::string> ListDirectory(const std::string& path) {
  return ListOpenDirectory(open(path.c_str(), O_RDONLY | O_DIRECTORY));
}

// Takes over the descriptor and closes it on each path: closedir does so after a listing, and the
// branch below when no stream could be made. A negative descriptor, as from a failed open, gives
// an empty list.
std::vector<std::string> ListOpenDirectory(int descriptor) {
  std::vector<std::string> names;
  DIR* directory = descriptor >= 0 ? fdopendir(descriptor) : nullptr;
  if (directory == nullptr) {
    if (descriptor >= 0) close(descriptor);
    return names;
  }
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(directory);
  // readdir promises no order, so sorting makes results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // "a\nb" gives "a" and "b<no line end>", "a\nb\n" gives "a" and "b", and an empty text gives no
  // lines. The mark lets a comparison notice a missing final line end.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start) + "<no line end>");
  return lines;
}

std::vector<std::string> ListTree(const std::string& path) {
  std::vector<std::string> paths;
  ListTreeInto(path, "", paths);
  // Sorting each directory is not enough: "sub" comes before "sub.txt", but as a path "sub/" comes
  // after it, because '.' is less than '/'.
  std::sort(paths.begin(), paths.end());
  return paths;
}

ProgramProcess::ProgramProcess(const std::string& directory,
                               std::vector<std::string> argv,
                               std::vector<std::string> envp, Console console,
                               bool inputPipe, int errorDescriptor)
    : capture_(new TemporaryDirectory) {
  int inputEnds[2] = {-1, -1};
  int consoleEnds[2] = {-1, -1};
  if (inputPipe && pipe(inputEnds) != 0) throw std::runtime_error("cannot make a pipe");
  // No process ever holds the reading end, or only this one, which does not
  // read it.
  if (console != Console::kCaptured) {
    // The child keeps only the copy made on its descriptor 1, since adddup2 leaves that one open
    // across exec and both original ends close.
    if (pipe2(consoleEnds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    if (console == Console::kClosedPipe) close(consoleEnds[0]);
    if (console == Console::kUnreadPipe) consoleReader_ = consoleEnds[0];
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order they were added, so the paths opened below and the program's own
  // path are resolved after this change of directory; a relative one would start from directory.
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  if (inputPipe) {
    posix_spawn_file_actions_adddup2(&actions, inputEnds[0], 0);
    // If the child kept the writing end of its own input, it would never see the end of that
    // input.
    posix_spawn_file_actions_addclose(&actions, inputEnds[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  const std::string outPath = *capture_ / "stdout";
  const std::string errPath = *capture_ / "stderr";
  if (console != Console::kCaptured) {
    posix_spawn_file_actions_adddup2(&actions, consoleEnds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  if (errorDescriptor >= 0) {
    // The descriptor remains the caller's to close. No stderr file is made in this case, so Finish
    // reports an empty standardError.
    posix_spawn_file_actions_adddup2(&actions, errorDescriptor, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  // A signal that the test sends must not be ignored from the start.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signalNumber);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Puts the child at the head of a new process group whose id is its own process id. Killing
  // -child_ then reaches the processes it started too, and not the test runner.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(envp);
  // posix_spawn does not search PATH, so argv[0] has to be a path.
  const int spawned = posix_spawn(&child_, argv[0].c_str(), &actions, &attributes,
                                  argvPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (inputPipe) close(inputEnds[0]);
  // Stays -1 without an input pipe, which tells Finish and the destructor that there is nothing to
  // close.
  input_ = inputEnds[1];
  if (console != Console::kCaptured) close(consoleEnds[1]);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
}

ProgramProcess::~ProgramProcess() {
  if (input_ >= 0) close(input_);
  if (consoleReader_ >= 0) close(consoleReader_);
  // A child that was not seen to end is killed with its group and then reaped, so that neither a
  // running process nor a zombie outlives the object.
  if (!ended_) {
    kill(-child_, SIGKILL);
    waitpid(child_, &status_, 0);
  }
}

bool ProgramProcess::Running() {
  // waitpid gives 0 while the child runs and its id once it has ended, which also reaps it. ended_
  // prevents a second wait, as the id may by then belong to another process.
  if (!ended_ && waitpid(child_, &status_, WNOHANG) == child_) ended_ = true;
  return !ended_;
}

// Needs a process started with inputPipe, and can be called once, since it closes the pipe to give
// the child the end of its input. It blocks while the pipe is full and the child is not reading.
void ProgramProcess::FeedInput(const std::string& bytes) {
  for (size_t written = 0; written < bytes.size();) {
    const ssize_t count = write(input_, bytes.data() + written, bytes.size() - written);
    if (count <= 0) break;
    written += static_cast<size_t>(count);
  }
  close(input_);
  input_ = -1;
}

ProgramResult ProgramProcess::Finish(double timeoutSeconds) {
  // A child that reads its input to the end would otherwise wait until the timeout.
  if (input_ >= 0) {
    close(input_);
    input_ = -1;
  }
  ProgramResult result;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(timeoutSeconds);
  while (Running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Asks once more, so that a child which ended right at the deadline is not reported as timed
  // out.
  if (Running()) {
    kill(-child_, SIGKILL);
    waitpid(child_, &status_, 0);
    ended_ = true;
    result.timedOut = true;
  }
  // A death by signal is reported as a shell does it: SIGTERM, 15, gives 143, and the SIGKILL
  // after a timeout, 9, gives 137.
  result.exitStatus =
      WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  result.standardOutput = ReadFileBytes(*capture_ / "stdout");
  result.standardError = ReadFileBytes(*capture_ / "stderr");
  return result;
}

std::unique_ptr<ProgramProcess> StartConverterAfterShell(
    const std::string& directory, const std::string& setup,
    const std::vector<std::string>& arguments) {
  return std::make_unique<ProgramProcess>(directory, ConverterAfterShell(setup, arguments),
                                          EnvironmentWithLocale("C"), Console::kCaptured,
                                          false);
}

bool HoldsTemporaryFile(const std::string& directory) {
  for (const std::string& name : ListDirectory(directory)) {
    if (name.rfind(".nek2travix-", 0) == 0) return true;
  }
  return false;
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const std::string& name : ListDirectory("/proc")) {
    // Only the entries of /proc that are all digits are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // The command, in parentheses, may hold blanks; the state and the
    // parent's id follow the last ')'.
    const std::string stat = ReadFileBytes("/proc/" + name + "/stat");
    // For "12 (my (odd) prog) S 7 ..." the text after the last ')' yields state S and parent 7. A
    // process that ended since the listing gives an empty text and is passed over.
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    std::istringstream fields(stat.substr(end + 1));
    std::string state;
    pid_t parentId = 0;
    if (fields >> state >> parentId && parentId == parent) children.push_back(std::stoi(name));
  }
  return children;
}

namespace {

// The system shows an open file without a name as '#' and a number in its
// directory, deleted.
bool HoldsUnnamedFile(pid_t process, const std::string& realDirectory) {
  const std::string descriptors = "/proc/" + std::to_string(process) + "/fd/";
  const std::string prefix = realDirectory + "/#";
  const std::string deleted = " (deleted)";
  for (const std::string& name : ListDirectory(descriptors)) {
    char target[PATH_MAX];
    // readlink adds no terminating zero, so the path is built from the size it returns.
    const ssize_t size = readlink((descriptors + name).c_str(), target, sizeof target);
    if (size <= 0) continue;
    const std::string path(target, static_cast<size_t>(size));
    // With the directory /tmp/x, "/tmp/x/#123 (deleted)" matches. The comparison of sizes demands
    // at least one character between '#' and the ending.
    if (path.rfind(prefix, 0) == 0 && path.size() > prefix.size() + deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
      return true;
  }
  return false;
}

}  // namespace

pid_t WriterOfUnnamedFile(pid_t process, const std::string& directory) {
  // /proc shows paths with links resolved, so directory has to be resolved before the two can be
  // compared. The buffer comes from malloc and is freed here.
  char* resolved = realpath(directory.c_str(), nullptr);
  if (resolved == nullptr) return 0;
  const std::string realDirectory = resolved;
  free(resolved);
  if (HoldsUnnamedFile(process, realDirectory)) return process;
  // Looks at direct children only, after the process itself; 0 means that none of them holds such
  // a file.
  for (const pid_t child : ChildrenOf(process))
    if (HoldsUnnamedFile(child, realDirectory)) return child;
  return 0;
}

// True means that the condition was met. False means that the process ended first or that 120
// seconds went by. The condition is tested before the process, so one that already holds is
// noticed even if the process has ended.
bool WaitWhileRunning(ProgramProcess& process, const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    if (!process.Running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::vector<std::string> WriteSmallThenLargeNets(const TemporaryDirectory& work) {
  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i) {
    names.push_back(NumberedNetName(i, 1));
    WriteFileBytes(work / names.back(), kNetHeader);
  }
  // Static, so the large text is built once and shared by later calls.
  static const std::string largeNet = ManyPlacesNet(20000);
  for (const char* name : {"a.nek", "b.nek", "c.nek", "d.nek"}) {
    names.push_back(name);
    WriteFileBytes(work / name, largeNet);
  }
  return names;
}

// Waits until the output of f5.nek, the last small net, exists and then until a document is being
// written, which is meant to be a large one. That needs arguments that convert the nets in the
// order WriteSmallThenLargeNets returns. result is filled in either case; without the awaited
// moment no signal is sent and false is returned.
bool TerminateWhileLargeNetWritten(const TemporaryDirectory& work,
                                   const std::vector<std::string>& arguments,
                                   ProgramResult& result) {
  const std::unique_ptr<ProgramProcess> run = StartConverter(work.path(), arguments);
  const auto smallOnesWritten = [&work] { return FileExists(work / "f5.nek.tvnek"); };
  const bool reached = WaitWhileRunning(*run, smallOnesWritten) &&
                       WaitForDocumentBeingWritten(work.path(), *run);
  if (reached) kill(run->pid(), SIGTERM);
  result = run->Finish();
  return reached;
}

std::string WrongCommandLineText(const std::string& complaint) {
  return "nek2travix: " + complaint +
         "\nUsage: nek2travix [OPTION]... FILE...\n"
         "  or:  nek2travix [OPTION]... --files-from=LIST\n"
         "  or:  nek2travix [OPTION]... -\n"
         "  or:  nek2travix -h | --help\n"
         "  or:  nek2travix --version\n"
         "Try 'nek2travix --help' for more information.\n";
}

bool WaitForDocumentBeingWritten(const std::string& directory, ProgramProcess& process) {
  // A document in progress shows either as a named temporary file in the directory or as an open
  // file without a name, held by the converter or a child of it.
  return WaitWhileRunning(process, [&directory, &process] {
    return HoldsTemporaryFile(directory) || WriterOfUnnamedFile(process.pid(), directory) != 0;
  });
}

std::unique_ptr<ProgramProcess> StartConverter(const std::string& directory,
                                               const std::vector<std::string>& arguments,
                                               Console console, bool inputPipe,
                                               int errorDescriptor) {
  std::vector<std::string> argv = {NEK2TRAVIX_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return std::make_unique<ProgramProcess>(directory, std::move(argv),
                                          EnvironmentWithLocale("C"), console, inputPipe,
                                          errorDescriptor);
}

std::string Latin1ToUtf8(const std::string& bytes) {
  std::string utf8;
  for (const unsigned char byte : bytes) {
    if (byte < 0x80) {
      utf8.push_back(static_cast<char>(byte));
    } else {
      // A byte from 0x80 up becomes two: 0xE9 gives 0xC3, from its upper two bits, and 0xA9, from
      // its lower six.
      utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return utf8;
}

namespace {

void IgnoreXmlMessage(void*, xmlErrorPtr) {}

// XML_PARSE_HUGE: a text beyond libxml2's default limit of ten million
// bytes is no fault of the document.
xmlDocPtr ParseXml(const std::string& bytes) {
  xmlSetStructuredErrorFunc(nullptr, IgnoreXmlMessage);
  // Forgets the error of an earlier parse, so that XmlWellFormednessError reports one from this
  // text. The handler set above keeps messages off the test's output, and libxml2 still records
  // the last error.
  xmlResetLastError();
  return xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "output.xml",
                       nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
}

// Searches depth first in document order. occurrence counts from 0 and is shared by the whole
// recursion: with 1, the first match lowers it to 0 and the second is returned.
const xmlNode* FindAttribute(const xmlNode* node, const std::string& name,
                             int& occurrence) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (xmlStrcmp(node->name, BAD_CAST "attribute") == 0) {
      // xmlGetProp returns a copy, which has to be freed even when the name does not match.
      xmlChar* value = xmlGetProp(node, BAD_CAST "name");
      const bool named = value != nullptr && name == reinterpret_cast<char*>(value);
      xmlFree(value);
      if (named && occurrence-- == 0) return node;
    }
    if (const xmlNode* found = FindAttribute(node->children, name, occurrence))
      return found;
  }
  return nullptr;
}

}  // namespace

// An empty result means that the text is well-formed.
std::string XmlWellFormednessError(const std::string& bytes) {
  xmlDocPtr document = ParseXml(bytes);
  if (document != nullptr) {
    xmlFreeDoc(document);
    return "";
  }
  const xmlError* error = xmlGetLastError();
  return error != nullptr && error->message != nullptr ? error->message
                                                       : "not well-formed";
}

std::string ReadBackAttributeText(const std::string& bytes,
                                  const std::string& attributeName,
                                  int occurrence) {
  xmlDocPtr document = ParseXml(bytes);
  if (document == nullptr) return "<not well-formed>";
  std::string text;
  const xmlNode* attribute =
      FindAttribute(xmlDocGetRootElement(document), attributeName, occurrence);
  for (const xmlNode* child = attribute != nullptr ? attribute->children : nullptr;
       child != nullptr; child = child->next) {
    if (child->type == XML_CDATA_SECTION_NODE || child->type == XML_TEXT_NODE) {
      // Text made up only of blanks and line ends is taken as layout between the elements and left
      // out, while a CDATA section counts even when it is blank.
      if (child->type == XML_TEXT_NODE &&
          std::strspn(reinterpret_cast<const char*>(child->content), " \n") ==
              std::strlen(reinterpret_cast<const char*>(child->content)))
        continue;
      text += reinterpret_cast<const char*>(child->content);
    }
  }
  xmlFreeDoc(document);
  return text;
}

// Gives -1 when the text is not well-formed or the expression does not yield a node set, such as
// count(//a), which yields a number. A node set without nodes gives 0.
long CountOfNodes(const std::string& bytes, const std::string& expression) {
  xmlDocPtr document = ParseXml(bytes);
  if (document == nullptr) return -1;
  long count = -1;
  xmlXPathContextPtr context = xmlXPathNewContext(document);
  xmlXPathObjectPtr found =
      context != nullptr ? xmlXPathEvalExpression(BAD_CAST expression.c_str(), context) : nullptr;
  if (found != nullptr && found->type == XPATH_NODESET)
    count = found->nodesetval != nullptr ? found->nodesetval->nodeNr : 0;
  xmlXPathFreeObject(found);
  xmlXPathFreeContext(context);
  xmlFreeDoc(document);
  return count;
}

std::string NumberedNetName(size_t number, int digits) {
  char name[32];
  // digits is a least width, filled with zeros: 7 with 3 digits gives "f007.nek", and 12 with 1
  // gives "f12.nek".
  std::snprintf(name, sizeof name, "f%0*zu.nek", digits, number);
  return name;
}
