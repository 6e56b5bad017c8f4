#include "driver/file_conversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <string>

#include <wx/file.h>
#include <wx/log.h>
#include <wx/textfile.h>

#include "document/node_registry.h"
#include "driver/conversion_run.h"
#include "driver/document_output.h"
#include "driver/file_list.h"
#include "jobs/peak_estimate.h"
#include "jobs/signals.h"
#include "jobs/whole_reading.h"
#include "options/run_options.h"
#include "places/document_places.h"
#include "readers/file_names.h"
#include "readers/sentinel_lines.h"
#include "records/console.h"
#include "records/earlier_log.h"
#include "records/progress.h"

InputCalls inputCalls = {[](const char* path, int flags) { return open(path, flags); },
                         fstat, stat, dup, ::read, ::poll};

void (*inputReadHook)(const RunOptions& options, const wxTextFile& text,
                      size_t fileLines) = nullptr;

namespace {

// The library's text file reads only through a file object of its own,
// which opens the name, and ends a pipe at its first short read. This one
// reads the descriptor the input was opened with to its end, converts the
// bytes by the library's conversion and splits the text into lines as the
// library does, so that the lines are those the library would make of
// the whole file.
class DescriptorTextFile : public wxTextFile {
 public:
  // Reads the file open as descriptor, which is closed, under name; size
  // is what the file is expected to hold, room made for it at once.
  bool Read(int descriptor, const wxString& name, size_t size) {
    expectedBytes_ = size;
    bytesRead_ = 0;
    file_.Attach(descriptor);
    try {
      return Open(name, wxConvISO8859_1);
    } catch (...) {
      file_.Close();
      throw;
    }
  }

  // The bytes read, the size of the file as it was read.
  uint64_t BytesRead() const { return bytesRead_; }

  // Why the last Read failed to read the file to its end, 0 when it did not.
  int ReadError() const { return readError_; }

 protected:
  bool OnOpen(const wxString&, wxTextBufferOpenMode) override { return file_.IsOpened(); }

  bool OnClose() override { return file_.Close(); }

  bool OnRead(const wxMBConv& conv) override {
    wxString text;
    readError_ = 0;
    if (!ReadText(conv, text)) {
      readError_ = errno;
      wxLogSysError(readError_, "can't read file '%s'", GetName());
      return false;
    }
    wxString::const_iterator lineStart = text.begin();
    const wxString::const_iterator end = text.end();
    for (wxString::const_iterator p = lineStart; p != end; ++p) {
      if (*p != '\r' && *p != '\n') continue;
      wxTextFileType type = wxTextFileType_Unix;
      if (*p == '\r')
        type = p + 1 != end && *(p + 1) == '\n' ? wxTextFileType_Dos : wxTextFileType_Mac;
      AddLine(wxString(lineStart, p), type);
      if (type == wxTextFileType_Dos) ++p;
      lineStart = p + 1;
    }
    if (lineStart != end) AddLine(wxString(lineStart, end), wxTextFileType_None);
    return true;
  }

 private:
  // False, with errno set, when the file could not be read to its end.
  bool ReadText(const wxMBConv& conv, wxString& text) {
    std::string bytes;
    bytes.reserve(expectedBytes_);
    if (!ReadToEnd(file_.fd(), inputCalls.read, inputCalls.poll, bytes)) return false;
    bytesRead_ = bytes.size();
    text = wxString(bytes.data(), conv, bytes.size());
    return true;
  }

  wxFile file_;
  size_t expectedBytes_ = 0;
  uint64_t bytesRead_ = 0;
  int readError_ = 0;
};

// The opened input file, reused for every file of the batch.
DescriptorTextFile inputText;

enum class Opening { kRead, kNotFound, kOutOfMemory };

// The input as its descriptor showed it before it was read.
struct stat inputAsOpened;

// Says in the library's words that the file named cannot be opened, with
// the system's reason, which goes into reason as well.
void ReportUnopened(const wxString& name, int error, std::string& reason) {
  wxLogSysError(error, "can't open file '%s'", name);
  reason = std::strerror(error);
}

// Standard output may not take the document when it is the very regular
// file that input is read from (as after "< net.nek >> net.nek"), nor
// when it cannot be looked at; empty when it may.
std::string StandardOutputRefusal(const struct stat& input) {
  struct stat output;
  if (inputCalls.fstat(STDOUT_FILENO, &output) != 0) return std::strerror(errno);
  const bool same = S_ISREG(input.st_mode) && S_ISREG(output.st_mode) &&
                    input.st_dev == output.st_dev && input.st_ino == output.st_ino;
  return same ? kReplacesInput : "";
}

bool IsDirectory(const std::string& path) {
  struct stat file;
  return inputCalls.stat(path.c_str(), &file) == 0 && S_ISDIR(file.st_mode);
}

// Opens the input; -1 when it cannot be taken, which is said in the
// library's words. A directory is refused, and one that cannot be opened
// is said to be a directory all the same; so is a file that a
// pattern found and that is no longer a regular file, whose opening does
// not wait for a writer. size is what a regular file holds, 0 for others;
// reason why the file cannot be taken.
int OpenInput(const RunInput& input, size_t& size, std::string& reason) {
  const std::string path = NameBytes(input.name);
  const bool foundByPattern = input.foundByPattern;
  const int flags = foundByPattern ? O_RDONLY | O_NONBLOCK | O_NOCTTY : O_RDONLY;
  const int descriptor = input.standardInput
                             ? inputCalls.duplicate(STDIN_FILENO)
                             : inputCalls.open(path.c_str(), flags);
  if (descriptor < 0) {
    const int error = errno;
    // A FIFO whose wait for a writer an ending signal cut short.
    ActOnEndingSignal();
    const bool directory = !input.standardInput && IsDirectory(path);
    ReportUnopened(input.shownName, directory ? EISDIR : error, reason);
    return -1;
  }
  struct stat file;
  if (inputCalls.fstat(descriptor, &file) != 0) {
    ReportUnopened(input.shownName, errno, reason);
  } else if (S_ISDIR(file.st_mode)) {
    ReportUnopened(input.shownName, EISDIR, reason);
  } else if (foundByPattern && !S_ISREG(file.st_mode)) {
    reason = "no longer a regular file";
    wxLogError("can't open file '%s' (%s)", input.name, reason);
  } else {
    inputAsOpened = file;
    size = S_ISREG(file.st_mode) ? static_cast<size_t>(file.st_size) : 0;
    documentOnStandardOutput = input.standardInput ||
                               (!foundByPattern && IsLikeStandardInput(path, file));
    if (documentOnStandardOutput) standardOutputRefusal = StandardOutputRefusal(file);
    return descriptor;
  }
  close(descriptor);
  return -1;
}

// Opens and reads the input; reason why it could not.
Opening ReadInput(const RunInput& input, std::string& reason) {
  size_t size = 0;
  Opening opening = Opening::kNotFound;
  documentOnStandardOutput = false;
  standardOutputRefusal.clear();
  try {
    const int descriptor = OpenInput(input, size, reason);
    if (descriptor >= 0 && inputText.Read(descriptor, input.shownName, size))
      opening = Opening::kRead;
    if (descriptor >= 0 && opening != Opening::kRead)
      reason = std::strerror(inputText.ReadError());
    for (size_t i = 0; opening == Opening::kRead && i < sentinelLineCount; ++i)
      inputText.AddLine(sentinelLine);
  } catch (const std::bad_alloc&) {
    inputText.Close();
    opening = Opening::kOutOfMemory;
  }
  if (opening == Opening::kOutOfMemory) {
    wxLogError("Out of memory while reading '%s'.", input.shownName);
    reason = std::strerror(ENOMEM);
  }
  return opening;
}

int64_t Nanoseconds(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool SameTime(const timespec& one, const timespec& other) {
  return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// A regular file whose name, after its document was put in place, finds
// another file, another size or another modification time than its
// descriptor showed before it was read has a document that may not hold
// what it holds now; the document gets the time the input had, so that
// the next -u run converts it again. False, said, when that time cannot
// be given.
bool DateBackIfChanged(const RunOptions& options, const wxString& name, FileOutcome& outcome) {
  struct stat now;
  const bool lookedAt = inputCalls.stat(NameBytes(name).c_str(), &now) == 0;
  const int error = errno;
  if (lookedAt && now.st_dev == inputAsOpened.st_dev && now.st_ino == inputAsOpened.st_ino &&
      now.st_size == inputAsOpened.st_size && SameTime(now.st_mtim, inputAsOpened.st_mtim))
    return true;
  const wxString lead = NameFromBytes(PathLine(NameBytes(name), ""));
  std::string reason;
  if (!DateDocumentBack(options, name, inputAsOpened.st_mtim, reason)) {
    SayOfFile(outcome, lead + "changed while it was converted, and its document cannot be dated "
                              "back: " + NameFromBytes(reason.c_str()) +
                              "; a -u run takes it for up to date");
    return false;
  }
  SayOfFile(outcome, lead + (lookedAt ? wxString("changed while it was converted")
                                      : "cannot be looked at after it was converted: " +
                                            NameFromBytes(std::strerror(error))) +
                         "; the next -u run converts it again");
  return true;
}

// Converts the file into outcome; false when it was not written. Its
// document written but possibly passing for up to date though it is not
// is notDatedBack.
bool ConvertFile(const RunOptions& options, const RunInput& input, FileOutcome& outcome) {
  inputAsOpened = {};
  const Opening opening = ReadInput(input, outcome.failureReason);
  if (opening == Opening::kOutOfMemory) return false;
  if (opening == Opening::kNotFound) {
    wxLogMessage("%s not found", input.shownName);
    return false;
  }
  outcome.inputBytes = inputText.BytesRead();
  if (S_ISREG(inputAsOpened.st_mode)) outcome.inputModified = Nanoseconds(inputAsOpened.st_mtim);
  if (inputReadHook != nullptr)
    inputReadHook(options, inputText, inputText.GetLineCount() - sentinelLineCount);
  const bool written = ConversionRun(options, input, inputText, outcome);
  inputText.Close();
  ResetRegistry();
  if (written && !options.checkOnly && !documentOnStandardOutput &&
      S_ISREG(inputAsOpened.st_mode))
    outcome.notDatedBack = !DateBackIfChanged(options, input.name, outcome);
  return written;
}

// With -u, a file whose document is up to date is passed over, said so
// and counted as written, with what the earlier log knows of it.
bool PassOverUpToDate(const RunOptions& options, const RunInput& input, FileOutcome& outcome) {
  struct stat file;
  std::string path;
  if (!options.updateOnly || !DocumentUpToDate(options, input, path, file)) return false;
  outcome.outputPath = path;
  outcome.inputBytes = file.st_size;
  outcome.inputModified = Nanoseconds(file.st_mtim);
  TakeEarlierRecord(NameBytes(input.name), outcome);
  outcome.consoleName = ConsoleBytes(BaseName(input.name));
  outcome.message =
      ConsoleBytes("-> '" + BaseName(NameFromBytes(outcome.outputPath.c_str())) + "' (up to date)");
  outcome.status = FileStatus::kUpToDate;
  return true;
}

// A name of the list that holds a NUL byte names no file: it fails as one
// that cannot be opened, said with its place in the list.
bool RefuseNameHoldingNul(const wxString& name, FileOutcome& outcome) {
  std::string place;
  if (!ListPlaceOfNameHoldingNul(NameBytes(name), place)) return false;
  SayOfFile(outcome, NameFromBytes(PathLine(place, "name holds a NUL byte")));
  SayOfFile(outcome, name + " not found");
  outcome.failureReason = "name holds a NUL byte";
  return true;
}

// The output directory that can take no document, and why; both empty
// while documents may go there.
std::string refusedDirectory;
std::string refusedReason;

// True when the document of input would go under the output directory:
// it is not standard input nor, named as it is, like it. A file that
// cannot be looked at or is a directory is left to fail at its opening.
bool DocumentGoesUnderOutputDirectory(const RunOptions& options, const RunInput& input) {
  if (options.outputDirectory.empty() || input.standardInput) return false;
  const std::string path = NameBytes(input.name);
  struct stat file;
  if (inputCalls.stat(path.c_str(), &file) != 0 || S_ISDIR(file.st_mode)) return false;
  return input.foundByPattern || !IsLikeStandardInput(path, file);
}

// A file whose document would go under an output directory that can take
// none fails unread, its reason said once for the batch.
bool RefuseUnderUnwritableDirectory(const RunOptions& options, const RunInput& input,
                                    FileOutcome& outcome) {
  if (refusedDirectory.empty() || !DocumentGoesUnderOutputDirectory(options, input)) return false;
  outcome.consoleName = ConsoleBytes(BaseName(input.name));
  outcome.outputPath = input.documentPath;
  outcome.unread = true;
  RecordUnwritten(outcome, input.documentPath, refusedReason, refusedDirectory);
  return true;
}

}  // namespace

void CheckOutputTree(const RunOptions& options, const std::vector<RunInput>& inputs) {
  refusedDirectory.clear();
  refusedReason.clear();
  std::string directory;
  std::string reason;
  if (OutputTreeWritable(options, directory, reason)) return;
  for (const RunInput& input : inputs) {
    std::string path;
    struct stat file;
    if (!DocumentGoesUnderOutputDirectory(options, input) ||
        (options.updateOnly && DocumentUpToDate(options, input, path, file)))
      continue;
    refusedDirectory = directory;
    refusedReason = reason;
    WriteStandardError(NameFromBytes(PathLine(directory, reason) + "\n"));
    return;
  }
}

bool IsLikeStandardInput(const std::string& path, const struct stat& file) {
  struct stat input;
  return S_ISCHR(file.st_mode) ||
         (path.compare(0, 5, "/dev/") == 0 && inputCalls.fstat(STDIN_FILENO, &input) == 0 &&
          input.st_dev == file.st_dev && input.st_ino == file.st_ino);
}

FileOutcome ConvertInputFile(const RunOptions& options, const RunInput& input) {
  const auto start = std::chrono::steady_clock::now();
  FileOutcome outcome;
  const LibraryLogIntoOutcome log(outcome);
  if (RefuseNameHoldingNul(input.name, outcome) || PassOverUpToDate(options, input, outcome) ||
      RefuseUnderUnwritableDirectory(options, input, outcome))
    return outcome;
  StartFileProgress(input.name);
  const bool written = ConvertFile(options, input, outcome);
  const FileStatus done = options.checkOnly ? FileStatus::kChecked : FileStatus::kWritten;
  outcome.status = written ? done : FileStatus::kFailed;
  outcome.consoleOnStandardError = documentOnStandardOutput;
  EndFileProgress();
  outcome.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return outcome;
}

uint64_t EstimatedMemoryOfInput(const RunOptions& options, const RunInput& input) {
  struct stat file;
  const bool regular = !input.standardInput &&
                       inputCalls.stat(NameBytes(input.name).c_str(), &file) == 0 &&
                       S_ISREG(file.st_mode);
  return EstimatedPeakMemory(regular ? file.st_size : 0, options.drawPictures);
}

void PutMemoryWarningFirst(FileOutcome& outcome, const ErrorLine& warning) {
  if (outcome.status != FileStatus::kUpToDate && !outcome.unread && !warning.text.empty())
    outcome.errorLines.insert(outcome.errorLines.begin(), warning);
}

ErrorLine MemoryWarning(const wxString& name, uint64_t estimate, uint64_t available) {
  if (estimate <= available) return ErrorLine();
  constexpr uint64_t kMebibyte = uint64_t{1} << 20;
  return WarningLine(name, "may need " + std::to_string((estimate + kMebibyte - 1) / kMebibyte) +
                               " MiB of memory, " + std::to_string(available / kMebibyte) +
                               " MiB are available");
}
