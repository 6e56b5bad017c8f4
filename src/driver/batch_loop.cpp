#include "driver/batch_loop.h"

#include <cstdio>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "document/node_registry.h"
#include "document/output_file.h"
#include "document/xml_engine.h"
#include "driver/command_line.h"
#include "driver/console.h"
#include "driver/conversion_run.h"
#include "driver/file_names.h"
#include "readers/line_text.h"

wxTextFile inputText;

namespace {

// The parser is given the arguments as byte-for-byte characters, not as
// the locale would decode them.
bool ReadCommandLine(int argc, char** argv) {
  std::vector<wxString> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(NameFromBytes(argv[i]));
  std::vector<wxChar*> pointers;
  for (wxString& argument : arguments)
    pointers.push_back(const_cast<wxChar*>(argument.wc_str()));
  pointers.push_back(nullptr);

  wxCmdLineParser parser;
  parser.SetCmdLine(argc, pointers.data());
  parser.SetDesc(commandLineDesc);
  parser.SetLogo(logoText);
  if (parser.Parse(true) != 0) return false;
  for (size_t i = 0; i < parser.GetParamCount(); ++i)
    AddFileArgument(parser.GetParam(i));
  return true;
}

bool ConvertFile(const wxString& name) {
  if (!inputText.Open(name, wxConvISO8859_1)) {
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

bool ConvertInputFiles() {
  bool allWritten = true;
  for (size_t i = 0; i < inputFiles.size(); ++i) {
    if (!ConvertFile(inputFiles[i])) allWritten = false;
  }
  return allWritten;
}

int RunConverter(int argc, char** argv) {
  wxApp::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "nek2travix");
  if (!wxInitialize()) {
    fputs("Failed to initialize the wxWindows library, aborting.", stderr);
    return -1;
  }
  UseByteFileNames();
  InstallConsoleLog();
  CaptureCreationMask();
  int status = kExitUsage;
  if (ReadCommandLine(argc, argv)) {
    if (!InitXmlEngine()) {
      fputs(errorText.c_str(), stderr);
      status = kExitFileFailed;
    } else {
      status = ConvertInputFiles() ? kExitConverted : kExitFileFailed;
    }
  }
  fflush(stdout);
  wxUninitialize();
  return status;
}
