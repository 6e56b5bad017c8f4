// Runs the built converter as a user would: in a directory, with
// arguments and a locale, capturing its console output and exit status.
// Also small file helpers and the XML well-formedness check by a second
// parser.
#ifndef NEK2TRAVIX_TESTS_SUPPORT_PROGRAM_RUNNER_H_
#define NEK2TRAVIX_TESTS_SUPPORT_PROGRAM_RUNNER_H_

#include <sys/types.h>

#include <string>
#include <vector>

// The first line of every net file; alone, it is an empty net.
inline const std::string kNetHeader = "# NEK V4.3 petri net\n";

// A run whose output must not depend on the locale is tried under each.
inline const char* const kLocales[] = {"C", "C.UTF-8"};

struct ProgramResult {
  int exitStatus = -1;
  std::string standardOutput;
  std::string standardError;
};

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

// A directory under the system's temporary directory, removed with all it
// holds when the object goes.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
};

// The converter started in directory, in the C locale and in a process
// group of its own whose id is its own; its standard output and error go to
// files, or its standard error onto errorDescriptor when that is not -1.
// Wait() waits for its end, which the destructor also does.
class StartedConverter {
 public:
  StartedConverter(const std::string& directory, const std::vector<std::string>& arguments,
                   int errorDescriptor = -1);
  ~StartedConverter();
  StartedConverter(const StartedConverter&) = delete;
  StartedConverter& operator=(const StartedConverter&) = delete;

  pid_t id() const { return id_; }
  ProgramResult Wait();

 private:
  TemporaryDirectory capture_;
  pid_t id_ = 0;
};

// A net of that many places, each with its drawing, which takes the
// converter time in proportion.
std::string ManyPlacesNet(size_t places);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// The names in a directory, sorted.
std::vector<std::string> ListDirectory(const std::string& path);

// Latin-1 bytes as UTF-8, the form in which libxml2 hands text back.
std::string Latin1ToUtf8(const std::string& bytes);

// Parses bytes with libxml2; empty on success, else its error message.
std::string XmlWellFormednessError(const std::string& bytes);

// The text content of the first element named `attribute` whose name
// attribute is attributeName, as libxml2 reads it (UTF-8).
std::string ReadBackAttributeText(const std::string& bytes,
                                  const std::string& attributeName,
                                  int occurrence = 0);

#endif  // NEK2TRAVIX_TESTS_SUPPORT_PROGRAM_RUNNER_H_
