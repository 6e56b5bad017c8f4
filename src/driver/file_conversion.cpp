#include "driver/file_conversion.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cwchar>
#include <new>

#include <wx/filefn.h>
#include <wx/log.h>

#include "document/node_registry.h"
#include "driver/console.h"
#include "driver/conversion_run.h"
#include "driver/file_names.h"
#include "driver/machine_resources.h"
#include "driver/progress.h"
#include "readers/sentinel_lines.h"

wxTextFile inputText;

namespace {

bool IsRegularFile(const wxString& name) {
  struct stat file;
  return stat(NameBytes(name).c_str(), &file) == 0 && S_ISREG(file.st_mode);
}

enum class Opening { kRead, kNotFound, kOutOfMemory };

// A pipe cannot be sought, which the library says on the way to reading it
// all the same; its messages are shown only when the file was not read.
Opening ReadInput(const wxString& name) {
  const bool regular = IsRegularFile(name);
  if (!regular) HoldConsoleLog();
  Opening opening = Opening::kNotFound;
  try {
    if (inputText.Open(name, wxConvISO8859_1)) opening = Opening::kRead;
    for (size_t i = 0; opening == Opening::kRead && i < sentinelLineCount; ++i)
      inputText.AddLine(sentinelLine);
  } catch (const std::bad_alloc&) {
    inputText.Close();
    opening = Opening::kOutOfMemory;
  }
  if (!regular) ReleaseConsoleLog(opening == Opening::kNotFound);
  if (opening == Opening::kOutOfMemory)
    wxLogError("Out of memory while reading '%s'.", name);
  return opening;
}

// The library takes an empty name for a mistake of the program, and would
// take the offset of a directory's end for the length of a file; both are
// reported as a file that cannot be opened.
Opening OpenInput(const wxString& name) {
  if (name.empty()) {
    wxLogSysError(ENOENT, "can't open file '%s'", name);
    return Opening::kNotFound;
  }
  if (wxDirExists(name)) {
    wxLogSysError(EISDIR, "can't open file '%s'", name);
    return Opening::kNotFound;
  }
  return ReadInput(name);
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

bool ConvertFile(const wxString& name, uint64_t& bytesRead) {
  const Opening opening = OpenInput(name);
  if (opening == Opening::kOutOfMemory) return false;
  if (opening == Opening::kNotFound) {
    wxLogMessage("%s not found", name);
    return false;
  }
  bytesRead = BytesRead(inputText);
  const bool written = ConversionRun(inputText);
  inputText.Close();
  ResetRegistry();
  return written;
}

}  // namespace

FileOutcome ConvertInputFile(const wxString& name) {
  const auto start = std::chrono::steady_clock::now();
  FileOutcome outcome;
  GatherOutcome(outcome);
  StartFileProgress(name);
  outcome.written = ConvertFile(name, outcome.inputBytes);
  outcome.status = outcome.written ? FileStatus::kWritten : FileStatus::kFailed;
  EndFileProgress();
  EndGatheringOutcome();
  outcome.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return outcome;
}

uint64_t EstimatedMemoryOfInput(const wxString& name) {
  struct stat file;
  const bool regular = stat(NameBytes(name).c_str(), &file) == 0 && S_ISREG(file.st_mode);
  return EstimatedPeakMemory(regular ? file.st_size : 0);
}

std::string MemoryWarning(const wxString& name, uint64_t estimate, uint64_t available) {
  if (estimate <= available) return std::string();
  constexpr uint64_t kMebibyte = uint64_t{1} << 20;
  return "nek2travix: " + NameBytes(name) + ": may need " +
         std::to_string((estimate + kMebibyte - 1) / kMebibyte) + " MiB of memory, " +
         std::to_string(available / kMebibyte) + " MiB are available\n";
}
