#include "driver/batch_loop.h"

#include <unistd.h>

#include <cstdio>
#include <new>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/msgout.h>

#include "document/output_file.h"
#include "document/xml_engine.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/file_conversion.h"
#include "driver/file_names.h"
#include "driver/parallel_jobs.h"
#include "driver/progress.h"
#include "driver/signals.h"

namespace {

enum class Request { kFiles, kHelp, kVersion, kWrong };

// The parser drops every "--", not only the one that ends the options;
// each later one is handed to it as a text that no argument can spell
// (arguments are bytes, held as characters up to U+00FF) and turned back
// into "--" among the files.
const wxString kLaterDoubleDash(wxUniChar(0xFFFF));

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

// The arguments as byte-for-byte characters, not as the locale would
// decode them.
std::vector<wxString> ArgumentsForParser(int argc, char** argv) {
  std::vector<wxString> arguments;
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    const wxString argument = NameFromBytes(argv[i]);
    const bool doubleDash = i > 0 && argument == "--";
    arguments.push_back(doubleDash && optionsEnded ? kLaterDoubleDash : argument);
    if (doubleDash) optionsEnded = true;
  }
  return arguments;
}

// False in allRead when a pattern's directory could not be read.
Request ReadCommandLine(int argc, char** argv, bool& allRead) {
  std::vector<wxString> arguments = ArgumentsForParser(argc, argv);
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
  allRead = true;
  for (size_t i = 0; i < parser.GetParamCount(); ++i) {
    const wxString parameter = parser.GetParam(i);
    if (!AddFileArgument(parameter == kLaterDoubleDash ? wxString("--") : parameter))
      allRead = false;
  }
  return request;
}

int StartEngineAndConvert() {
  if (!InitXmlEngine()) {
    fputs(("nek2travix: " + errorText).c_str(), stderr);
    return kExitFileFailed;
  }
  const size_t jobs = JobsToRun(inputFiles.size());
  const bool allWritten = jobs > 1 ? ConvertInputFilesInJobs(jobs) : ConvertInputFiles();
  return allWritten ? kExitConverted : kExitFileFailed;
}

int ConvertRequest(int argc, char** argv) {
  bool allRead = true;
  switch (ReadCommandLine(argc, argv, allRead)) {
    case Request::kFiles: {
      const int status = StartEngineAndConvert();
      return allRead ? status : kExitFileFailed;
    }
    case Request::kHelp:
    case Request::kVersion: return kExitConverted;
    case Request::kWrong: break;
  }
  return kExitUsage;
}

int RunWithLibrary(int argc, char** argv) {
  wxApp::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "nek2travix");
  if (!wxInitialize()) {
    fputs("Failed to initialize the wxWindows library, aborting.\n", stderr);
    return kExitFileFailed;
  }
  UseByteFileNames();
  InstallConsoleLog();
  CaptureCreationMask();
  int status = ConvertRequest(argc, argv);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    WriteStandardError("nek2travix: the console lines could not be written\n");
    if (status == kExitConverted) status = kExitFileFailed;
  }
  wxUninitialize();
  return status;
}

}  // namespace

bool ConvertInputFiles() {
  RecordInputIdentities();
  EnableProgressOnTerminal();
  bool allWritten = true;
  for (size_t i = 0; i < inputFiles.size(); ++i) {
    if (!ConvertAndReportFile(inputFiles[i])) allWritten = false;
  }
  return allWritten;
}

int RunConverter(int argc, char** argv) {
  InstallSignalHandlers();
  // Each console line leaves in one write, so that the lines of runs that
  // share one log, as xargs -P starts them, never mix.
  setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  try {
    return RunWithLibrary(argc, argv);
  } catch (const std::bad_alloc&) {
    // The libraries' state may be half made, and their destructors at exit
    // would trip over it.
    fputs("nek2travix: out of memory\n", stderr);
    fflush(stdout);
    _exit(kExitFileFailed);
  }
}
