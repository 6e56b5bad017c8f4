#include "driver/file_conversion.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>

#include <wx/filefn.h>
#include <wx/log.h>

#include "document/node_registry.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/conversion_run.h"
#include "driver/document_places.h"
#include "driver/file_names.h"
#include "driver/machine_resources.h"
#include "driver/progress.h"
#include "readers/sentinel_lines.h"

wxTextFile inputText;

namespace {

// The size of a regular file; false for any other.
bool IsRegularFile(const wxString& name, uint64_t& size) {
  struct stat file;
  if (stat(NameBytes(name).c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
  size = file.st_size;
  return true;
}

enum class Opening { kRead, kNotFound, kOutOfMemory };

// A pipe cannot be sought, which the library says on the way to reading it
// all the same; its messages are shown only when the file was not read.
Opening ReadInput(const wxString& name, uint64_t& size) {
  const bool regular = IsRegularFile(name, size);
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
Opening OpenInput(const wxString& name, uint64_t& size) {
  if (name.empty()) {
    wxLogSysError(ENOENT, "can't open file '%s'", name);
    return Opening::kNotFound;
  }
  if (wxDirExists(name)) {
    wxLogSysError(EISDIR, "can't open file '%s'", name);
    return Opening::kNotFound;
  }
  return ReadInput(name, size);
}

bool ConvertFile(const wxString& name, uint64_t& size) {
  const Opening opening = OpenInput(name, size);
  if (opening != Opening::kRead) size = 0;
  if (opening == Opening::kOutOfMemory) return false;
  if (opening == Opening::kNotFound) {
    wxLogMessage("%s not found", name);
    return false;
  }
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

FileOutcome ConvertInputFile(const wxString& name) {
  FileOutcome outcome;
  GatherOutcome(outcome);
  if (PassOverUpToDate(name, outcome)) {
    EndGatheringOutcome();
    return outcome;
  }
  StartFileProgress(name);
  outcome.written = ConvertFile(name, outcome.inputBytes);
  const FileStatus done = checkOnly ? FileStatus::kChecked : FileStatus::kWritten;
  outcome.status = outcome.written ? done : FileStatus::kFailed;
  EndFileProgress();
  EndGatheringOutcome();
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
