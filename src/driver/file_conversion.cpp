#include "driver/file_conversion.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>

#include <wx/filefn.h>
#include <wx/log.h>

#include "document/node_registry.h"
#include "driver/console.h"
#include "driver/conversion_run.h"
#include "driver/file_names.h"
#include "driver/progress.h"
#include "readers/sentinel_lines.h"

wxTextFile inputText;

namespace {

bool IsRegularFile(const wxString& name) {
  struct stat file;
  return stat(NameBytes(name).c_str(), &file) == 0 && S_ISREG(file.st_mode);
}

// A pipe cannot be sought, which the library says on the way to reading it
// all the same; its messages are shown only when the file was not read.
bool ReadInput(const wxString& name) {
  const bool regular = IsRegularFile(name);
  if (!regular) HoldConsoleLog();
  bool opened = false;
  bool outOfMemory = false;
  try {
    opened = inputText.Open(name, wxConvISO8859_1);
    for (size_t i = 0; opened && i < sentinelLineCount; ++i) inputText.AddLine(sentinelLine);
  } catch (const std::bad_alloc&) {
    inputText.Close();
    opened = false;
    outOfMemory = true;
  }
  if (!regular) ReleaseConsoleLog(!opened);
  if (outOfMemory) wxLogError("Out of memory while reading '%s'.", name);
  return opened;
}

// The library takes an empty name for a mistake of the program, and would
// take the offset of a directory's end for the length of a file; both are
// reported as a file that cannot be opened.
bool OpenInput(const wxString& name) {
  if (name.empty()) {
    wxLogSysError(ENOENT, "can't open file '%s'", name);
    return false;
  }
  if (wxDirExists(name)) {
    wxLogSysError(EISDIR, "can't open file '%s'", name);
    return false;
  }
  return ReadInput(name);
}

bool ConvertFile(const wxString& name) {
  if (!OpenInput(name)) {
    wxLogMessage("%s not found", name);
    return false;
  }
  const bool written = ConversionRun(inputText);
  inputText.Close();
  ResetRegistry();
  return written;
}

}  // namespace

bool ConvertAndReportFile(const wxString& name) {
  StartFileProgress(name);
  const bool written = ConvertFile(name);
  EndFileProgress();
  EndConsoleLine(written);
  return written;
}
