#include "driver/file_conversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cwchar>
#include <new>
#include <string>

#include <wx/file.h>
#include <wx/log.h>
#include <wx/textfile.h>

#include "document/node_registry.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/conversion_run.h"
#include "driver/document_places.h"
#include "driver/file_names.h"
#include "driver/machine_resources.h"
#include "driver/progress.h"
#include "driver/signals.h"
#include "readers/sentinel_lines.h"

InputCalls inputCalls = {[](const char* path, int flags) { return open(path, flags); },
                         fstat, stat, dup};

namespace {

// The library's text file reads only through a file object of its own,
// which opens the name. This one reads through a file object attached to
// the descriptor the input was opened with, by the same call, and splits
// the text into lines as the library does, so that what it reads and says
// is the library's.
class DescriptorTextFile : public wxTextFile {
 public:
  // Reads the file open as descriptor, which is closed, under name.
  bool Read(int descriptor, const wxString& name) {
    file_.Attach(descriptor);
    try {
      return Open(name, wxConvISO8859_1);
    } catch (...) {
      file_.Close();
      throw;
    }
  }

 protected:
  bool OnOpen(const wxString&, wxTextBufferOpenMode) override { return file_.IsOpened(); }

  bool OnClose() override { return file_.Close(); }

  bool OnRead(const wxMBConv& conv) override {
    wxString text;
    if (!file_.ReadAll(&text, conv)) {
      // A pipe or FIFO whose reading an ending signal cut short.
      ActOnEndingSignal();
      wxLogError("Failed to read text file \"%s\".", GetName());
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
  wxFile file_;
};

// The opened input file, reused for every file of the batch.
DescriptorTextFile inputText;

enum class Opening { kRead, kNotFound, kOutOfMemory };


void ReportUnopened(const wxString& name, int error) {
  wxLogSysError(error, "can't open file '%s'", name);
}

bool IsDirectory(const std::string& path) {
  struct stat file;
  return inputCalls.stat(path.c_str(), &file) == 0 && S_ISDIR(file.st_mode);
}

// A character device, or the very file that standard input is open on
// named below /dev (/dev/stdin, /dev/fd/0), has no directory to take a
// document; a link elsewhere to /dev/stdin has one.
bool IsLikeStandardInput(const std::string& path, const struct stat& file) {
  struct stat input;
  return S_ISCHR(file.st_mode) ||
         (path.compare(0, 5, "/dev/") == 0 && inputCalls.fstat(STDIN_FILENO, &input) == 0 &&
          input.st_dev == file.st_dev && input.st_ino == file.st_ino);
}

// Opens the input; -1 when it cannot be taken, which is said in the
// library's words. A directory is refused, since the library would take
// the offset of its end for the length of a file, and one that cannot be
// opened is said to be a directory all the same; so is a file that a
// pattern found and that is no longer a regular file, whose opening does
// not wait for a writer. regular says what the descriptor is.
int OpenInput(const wxString& name, bool foundByPattern, bool& regular) {
  const std::string path = NameBytes(name);
  const int flags = foundByPattern ? O_RDONLY | O_NONBLOCK | O_NOCTTY : O_RDONLY;
  const int descriptor = NamesStandardInput(name) ? inputCalls.duplicate(STDIN_FILENO)
                                                  : inputCalls.open(path.c_str(), flags);
  if (descriptor < 0) {
    const int error = errno;
    // A FIFO whose wait for a writer an ending signal cut short.
    ActOnEndingSignal();
    const bool directory = !NamesStandardInput(name) && IsDirectory(path);
    ReportUnopened(ShownInputName(name), directory ? EISDIR : error);
    return -1;
  }
  struct stat file;
  if (inputCalls.fstat(descriptor, &file) != 0) {
    ReportUnopened(ShownInputName(name), errno);
  } else if (S_ISDIR(file.st_mode)) {
    ReportUnopened(ShownInputName(name), EISDIR);
  } else if (foundByPattern && !S_ISREG(file.st_mode)) {
    wxLogError("can't open file '%s' (no longer a regular file)", name);
  } else {
    regular = S_ISREG(file.st_mode);
    documentOnStandardOutput =
        NamesStandardInput(name) || (!foundByPattern && IsLikeStandardInput(path, file));
    return descriptor;
  }
  close(descriptor);
  return -1;
}

// The library's messages are held while a file is opened and read: a pipe
// cannot be sought, which the library says on the way to reading it all
// the same, so that a pipe's messages are shown only when it was not read.
Opening ReadInput(const wxString& name, bool foundByPattern) {
  HoldConsoleLog();
  bool regular = false;
  Opening opening = Opening::kNotFound;
  documentOnStandardOutput = false;
  try {
    const int descriptor = OpenInput(name, foundByPattern, regular);
    if (descriptor >= 0 && inputText.Read(descriptor, ShownInputName(name)))
      opening = Opening::kRead;
    for (size_t i = 0; opening == Opening::kRead && i < sentinelLineCount; ++i)
      inputText.AddLine(sentinelLine);
  } catch (const std::bad_alloc&) {
    inputText.Close();
    opening = Opening::kOutOfMemory;
  }
  ReleaseConsoleLog(regular || opening == Opening::kNotFound);
  if (opening == Opening::kOutOfMemory)
    wxLogError("Out of memory while reading '%s'.", ShownInputName(name));
  return opening;
}

// The bytes of the file's own lines, each of its Latin-1 characters one
// byte, with the line end it had.
uint64_t BytesRead(const wxTextFile& text) {
  uint64_t bytes = 0;
  const size_t lines = text.GetLineCount() - sentinelLineCount;
  for (size_t i = 0; i < lines; ++i)
    bytes += text.GetLine(i).length() + wcslen(wxTextFile::GetEOL(text.GetLineType(i)));
  return bytes;
}

bool ConvertFile(const wxString& name, bool foundByPattern, uint64_t& bytesRead) {
  const Opening opening = ReadInput(name, foundByPattern);
  if (opening == Opening::kOutOfMemory) return false;
  if (opening == Opening::kNotFound) {
    wxLogMessage("%s not found", ShownInputName(name));
    return false;
  }
  bytesRead = BytesRead(inputText);
  const bool written = ConversionRun(inputText);
  inputText.Close();
  ResetRegistry();
  return written;
}

// With -u, a file whose document is up to date is passed over, said so
// and counted as written.
bool PassOverUpToDate(const wxString& name, FileOutcome& outcome) {
  if (!updateOnly || !DocumentUpToDate(name, outcome.outputPath)) return false;
  AddToConsoleLine("'" + BaseName(name) + "' -> '" +
                   BaseName(NameFromBytes(outcome.outputPath.c_str())) + "' (up to date)\n");
  outcome.written = true;
  outcome.status = FileStatus::kUpToDate;
  return true;
}

}  // namespace

FileOutcome ConvertInputFile(const wxString& name, bool foundByPattern) {
  const auto start = std::chrono::steady_clock::now();
  FileOutcome outcome;
  GatherOutcome(outcome);
  if (PassOverUpToDate(name, outcome)) {
    EndGatheringOutcome();
    return outcome;
  }
  StartFileProgress(name);
  outcome.written = ConvertFile(name, foundByPattern, outcome.inputBytes);
  const FileStatus done = checkOnly ? FileStatus::kChecked : FileStatus::kWritten;
  outcome.status = outcome.written ? done : FileStatus::kFailed;
  outcome.consoleOnStandardError = documentOnStandardOutput;
  EndFileProgress();
  EndGatheringOutcome();
  outcome.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return outcome;
}

uint64_t EstimatedMemoryOfInput(const wxString& name) {
  struct stat file;
  const bool regular = !NamesStandardInput(name) && stat(NameBytes(name).c_str(), &file) == 0 &&
                       S_ISREG(file.st_mode);
  return EstimatedPeakMemory(regular ? file.st_size : 0);
}

std::string MemoryWarning(const wxString& name, uint64_t estimate, uint64_t available) {
  if (estimate <= available) return std::string();
  constexpr uint64_t kMebibyte = uint64_t{1} << 20;
  return "nek2travix: " + NameBytes(name) + ": may need " +
         std::to_string((estimate + kMebibyte - 1) / kMebibyte) + " MiB of memory, " +
         std::to_string(available / kMebibyte) + " MiB are available\n";
}
