#include "driver/batch_loop.h"

#include <cstdio>
#include <new>
#include <vector>

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgout.h>

#include "document/node_registry.h"
#include "document/output_file.h"
#include "document/xml_engine.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/conversion_run.h"
#include "driver/file_names.h"
#include "driver/parallel_jobs.h"
#include "driver/progress.h"
#include "readers/line_text.h"

wxTextFile inputText;

namespace {

enum class Request { kFiles, kHelp, kVersion, kWrong };

// Keeps what the parser prints about a wrong command line, so that it goes
// to standard error with the usage text.
class ParserOutput : public wxMessageOutput {
 public:
  void Output(const wxString& text) override { printed += text; }
  wxString printed;
};

Request ParseArguments(wxCmdLineParser& parser, wxString& printed) {
  ParserOutput output;
  wxMessageOutput* const previous = wxMessageOutput::Set(&output);
  const int result = parser.Parse(false);
  wxMessageOutput::Set(previous);
  printed = output.printed;
  if (!printed.empty() && !printed.EndsWith("\n")) printed += '\n';
  if (result == 0) return Request::kFiles;
  if (result > 0) return Request::kWrong;
  return parser.Found("version") ? Request::kVersion : Request::kHelp;
}

// The parser is given the arguments as byte-for-byte characters, not as
// the locale would decode them.
Request ReadCommandLine(int argc, char** argv) {
  std::vector<wxString> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(NameFromBytes(argv[i]));
  std::vector<wxChar*> pointers;
  for (wxString& argument : arguments)
    pointers.push_back(const_cast<wxChar*>(argument.wc_str()));
  pointers.push_back(nullptr);

  wxCmdLineParser parser;
  parser.SetCmdLine(argc, pointers.data());
  parser.SetDesc(commandLineDesc);
  wxString printed;
  Request request = ParseArguments(parser, printed);
  if (request == Request::kFiles && !ReadConversionOptions(parser, printed))
    request = Request::kWrong;
  if (request == Request::kWrong) WriteStandardError(WrongCommandLineText(printed));
  if (request == Request::kHelp) WriteStandardOutput(wxString(usageText) + helpText);
  if (request == Request::kVersion) WriteStandardOutput(versionText);
  if (request != Request::kFiles) return request;
  for (size_t i = 0; i < parser.GetParamCount(); ++i)
    AddFileArgument(parser.GetParam(i));
  return request;
}

int StartEngineAndConvert() {
  if (!InitXmlEngine()) {
    fputs(errorText.c_str(), stderr);
    return kExitFileFailed;
  }
  const size_t jobs = JobsToRun(inputFiles.size());
  const bool allWritten = jobs > 1 ? ConvertInputFilesInJobs(jobs) : ConvertInputFiles();
  return allWritten ? kExitConverted : kExitFileFailed;
}

// A directory is never opened as a text file: the library would take the
// offset of its end for the length of a file and try to allocate that much.
bool OpenInput(const wxString& name) {
  if (wxDirExists(name)) return false;
  try {
    return inputText.Open(name, wxConvISO8859_1);
  } catch (const std::bad_alloc&) {
    inputText.Close();
    wxLogError("Out of memory while reading '%s'.", name);
    return false;
  }
}

bool ConvertFile(const wxString& name) {
  if (!OpenInput(name)) {
    wxLogMessage("%s not found", name);
    return false;
  }
  for (size_t i = 0; i < sentinelLineCount; ++i) inputText.AddLine(sentinelLine);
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

bool ConvertInputFiles() {
  EnableProgressOnTerminal();
  bool allWritten = true;
  for (size_t i = 0; i < inputFiles.size(); ++i) {
    if (!ConvertAndReportFile(inputFiles[i])) allWritten = false;
  }
  return allWritten;
}

int RunConverter(int argc, char** argv) {
  // Each console line leaves in one write, so that the lines of runs that
  // share one log, as xargs -P starts them, never mix.
  setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  wxApp::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "nek2travix");
  if (!wxInitialize()) {
    fputs("Failed to initialize the wxWindows library, aborting.", stderr);
    return -1;
  }
  UseByteFileNames();
  InstallConsoleLog();
  CaptureCreationMask();
  int status = kExitUsage;
  switch (ReadCommandLine(argc, argv)) {
    case Request::kFiles: status = StartEngineAndConvert(); break;
    case Request::kHelp:
    case Request::kVersion: status = kExitConverted; break;
    case Request::kWrong: break;
  }
  if ((fflush(stdout) != 0 || ferror(stdout)) && status == kExitConverted) {
    WriteStandardError("nek2travix: the console lines could not be written\n");
    status = kExitFileFailed;
  }
  wxUninitialize();
  return status;
}
