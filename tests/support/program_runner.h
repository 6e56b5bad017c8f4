// Runs the built converter as a user would: in a directory, with
// arguments and a locale, capturing its console output and exit status.
// Also small file helpers and the XML well-formedness check by a second
// parser.
#ifndef NEK2TRAVIX_TESTS_SUPPORT_PROGRAM_RUNNER_H_
#define NEK2TRAVIX_TESTS_SUPPORT_PROGRAM_RUNNER_H_

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The first line of every net file; alone, it is an empty net.
inline const std::string kNetHeader = "# NEK V4.3 petri net\n";

// A run whose output must not depend on the locale is tried under each.
inline const char* const kLocales[] = {"C", "C.UTF-8"};

struct ProgramResult {
  // 128 and the signal's number for a run that died of a signal.
  int exitStatus = -1;
  std::string standardOutput;
  std::string standardError;
  // Set when the run was killed for taking longer than it was given.
  bool timedOut = false;
};

// A directory under the system's temporary directory, removed with all it
// holds when the object goes.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  // The same under base, to put the files on the file system of base.
  explicit TemporaryDirectory(const std::string& base);
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
};

// Where the standard output of a run goes: to a file that the result
// holds, into a pipe whose reading end is already closed, or into a pipe
// whose reading end the test holds and reads only when it wants.
enum class Console { kCaptured, kClosedPipe, kUnreadPipe };

// A run in the background, for a test that acts on it while it runs: sends
// it a signal, or feeds its standard input, which is then a pipe. It leads
// a process group of its own, whose id is its own, and starts with the
// default action for an interrupt, a termination and a hang-up.
class ProgramProcess {
 public:
  // Starts argv[0] with argv and the environment envp in directory; its
  // standard input is /dev/null unless inputPipe is set, and its standard
  // error goes onto errorDescriptor when that is not -1.
  ProgramProcess(const std::string& directory, std::vector<std::string> argv,
                 std::vector<std::string> envp, Console console, bool inputPipe,
                 int errorDescriptor = -1);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  pid_t pid() const { return child_; }
  // The reading end of a console that is an unread pipe; -1 for another.
  int consoleReader() const { return consoleReader_; }
  bool Running();
  // Writes bytes to the standard input and closes it.
  void FeedInput(const std::string& bytes);
  // Waits for the end, for at most timeoutSeconds; a run still going then
  // is killed with its process group and reported as timed out.
  ProgramResult Finish(double timeoutSeconds = 120);

 private:
  std::unique_ptr<TemporaryDirectory> capture_;
  pid_t child_ = -1;
  int input_ = -1;
  int consoleReader_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

// Starts the converter in directory with arguments, in the C locale.
std::unique_ptr<ProgramProcess> StartConverter(const std::string& directory,
                               const std::vector<std::string>& arguments,
                               Console console = Console::kCaptured,
                               bool inputPipe = false, int errorDescriptor = -1);

// The same through /bin/sh, which first runs the commands of setup.
std::unique_ptr<ProgramProcess> StartConverterAfterShell(
    const std::string& directory, const std::string& setup,
    const std::vector<std::string>& arguments);

// True when directory holds a temporary file of the converter's.
bool HoldsTemporaryFile(const std::string& directory);

// The processes whose parent is parent, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent);

// Of process and its children, the one that holds open a file without a
// name in directory, a document not yet named; 0 when none does.
pid_t WriterOfUnnamedFile(pid_t process, const std::string& directory);

// Waits until condition holds while the run goes on; false when the run
// ended first or two minutes went by.
bool WaitWhileRunning(ProgramProcess& process, const std::function<bool()>& condition);

// Waits in the same way until the run is writing a document in directory:
// a temporary file there, or a file without a name there that the run or
// one of its workers holds open.
bool WaitForDocumentBeingWritten(const std::string& directory, ProgramProcess& process);

// Writes into work six nets holding only their header, f0.nek to f5.nek,
// and after them four large ones, a.nek to d.nek; their names, in order.
std::vector<std::string> WriteSmallThenLargeNets(const TemporaryDirectory& work);

// Starts the converter in work with arguments and sends it SIGTERM once
// the document of f5.nek is there and another is being written; result is
// how the run ended. False when the run ended before it got there.
bool TerminateWhileLargeNetWritten(const TemporaryDirectory& work,
                                   const std::vector<std::string>& arguments,
                                   ProgramResult& result);

// What a wrong command line prints on standard error: the complaint after
// the program's name, the usage lines and where to find help.
std::string WrongCommandLineText(const std::string& complaint);

// Runs the converter with LC_ALL set to locale (unless it is empty).
ProgramResult RunConverterProgram(const std::string& directory,
                                  const std::vector<std::string>& arguments,
                                  const std::string& locale = "C");

// The same, but through /bin/sh, which first runs the commands of setup
// (such as "umask 027" or "trap '' XFSZ; ulimit -f 1") and then replaces
// itself by the converter.
ProgramResult RunConverterAfterShell(const std::string& directory,
                                     const std::string& setup,
                                     const std::vector<std::string>& arguments,
                                     const std::string& locale = "C");

// The same as a user without special rights: run as root, the converter
// runs as nobody, so that file modes bind it as they bind a plain user.
ProgramResult RunConverterUnprivileged(const std::string& directory,
                                       const std::vector<std::string>& arguments);

struct MeasuredRun {
  ProgramResult result;
  long maxResidentKilobytes = -1;
};

// Runs the converter in directory, in the C locale, under the program of
// support/peak_memory.cpp, with freed memory handed back to the
// allocator at once, so that a sanitizer's quarantine of freed blocks does
// not pass for memory that the converter holds.
MeasuredRun RunConverterMeasured(const std::string& directory,
                                 const std::vector<std::string>& arguments);

// A net of that many places, each with its drawing, which takes the
// converter time in proportion.
std::string ManyPlacesNet(size_t places);

// Opens the FIFO for writing once a reader has opened it, writes bytes and
// closes it; gives up after a minute without a reader.
void WriteIntoFifo(const std::string& path, const std::string& bytes);

// "f", number with leading zeros to digits places, ".nek": names whose
// byte order is their number order.
std::string NumberedNetName(size_t number, int digits);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// The names in a directory, sorted.
std::vector<std::string> ListDirectory(const std::string& path);

// The same for the directory open as descriptor, which is closed.
std::vector<std::string> ListOpenDirectory(int descriptor);

// The lines of a text; a last line without its line end is marked so.
std::vector<std::string> Lines(const std::string& text);

// Every name below a directory at any depth, as paths relative to it,
// directories with a '/' at the end, sorted; not through links.
std::vector<std::string> ListTree(const std::string& path);

// Latin-1 bytes as UTF-8, the form in which libxml2 hands text back.
std::string Latin1ToUtf8(const std::string& bytes);

// Parses bytes with libxml2; empty on success, else its error message.
std::string XmlWellFormednessError(const std::string& bytes);

// The text content of the first element named `attribute` whose name
// attribute is attributeName, as libxml2 reads it (UTF-8).
std::string ReadBackAttributeText(const std::string& bytes,
                                  const std::string& attributeName,
                                  int occurrence = 0);

// How many nodes the XPath expression selects in the document; -1 when
// it is not well-formed or the expression selects no node set.
long CountOfNodes(const std::string& bytes, const std::string& expression);

#endif  // NEK2TRAVIX_TESTS_SUPPORT_PROGRAM_RUNNER_H_
