#include "driver/command_line.h"

#include <sys/stat.h>

#include <vector>

#include <wx/msgout.h>

#include "driver/console.h"
#include "driver/file_names.h"
#include "driver/file_patterns.h"

// Both help switches end the parsing, so that no file parameter is
// required with them.
const wxCmdLineEntryDesc commandLineDesc[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "display this help and exit",
     wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, nullptr, "version", "output version information and exit",
     wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, "q", "quiet", "print only the lines of files that failed",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, "j", "jobs", "convert up to N files at once",
     wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_SWITCH, nullptr, "svg", "draw each net written as an SVG picture",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "FILE", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_MULTIPLE},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

const char usageText[] =
    "Usage: nek2travix [-q] [-j N] [--] FILE...\n"
    "  or:  nek2travix -h | --help\n"
    "  or:  nek2travix --version\n";

const char helpText[] =
    "Convert Petri nets from the NEK V4.3 text format to Travix 2 XML documents.\n"
    "\n"
    "Each FILE is converted on its own and written next to itself as FILE.tvnek;\n"
    "a file that fails is reported and the next one is converted all the same.\n"
    "For each file one line on standard output says what became of it.\n"
    "\n"
    "Options:\n"
    "  -q, --quiet      print only the lines of the files that failed\n"
    "  -j, --jobs=N     convert up to N files at once in worker processes, with\n"
    "                   the lines in the order of the files; 0 means one job per\n"
    "                   processor; 1, the default, converts one after another\n"
    "      --svg        also draw each document written as an SVG picture beside\n"
    "                   it, FILE.svg, one panel for each net\n"
    "  -h, --help       display this help and exit\n"
    "      --version    output version information and exit\n"
    "  --               end the options: every argument after it is a FILE\n"
    "\n"
    "A FILE holding '*' is a pattern ('?' stands for one character), expanded by\n"
    "nek2travix itself in the directory it names (the working directory when it\n"
    "names none) and in every directory below it; quote it, so that the shell\n"
    "leaves it alone.\n"
    "\n"
    "The document of FILE is written to a temporary file in the same directory\n"
    "and renamed to FILE.tvnek only when it is complete: an earlier FILE.tvnek is\n"
    "replaced in one step, and left as it was when the file fails. An output that\n"
    "would replace one of the FILEs is not written.\n"
    "\n"
    "When standard error is a terminal and a file takes more than a second, a\n"
    "line there shows how far it has come; not with more than one job.\n"
    "\n"
    "Exit status:\n"
    "  0  every FILE was converted and written, or --help or --version\n"
    "  1  a FILE could not be opened, converted or written, or standard output\n"
    "     could not be written\n"
    "  2  wrong command line; nothing was converted\n"
    "\n"
    "Report bugs to: nek2travix@example.org\n";

const char versionText[] =
    "nek2travix " NEK2TRAVIX_VERSION "\n"
    "Copyright (C) 2026 nek2travix developers\n"
    "License: MIT <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

wxArrayString inputFiles;

unsigned long jobCount = 1;

bool drawPictures = false;

std::set<std::pair<dev_t, ino_t>> inputIdentities;

namespace {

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

}  // namespace

bool ReadConversionOptions(const wxCmdLineParser& parser, wxString& complaint) {
  quietConsole = parser.Found("q");
  drawPictures = parser.Found("svg");
  wxString jobs;
  if (!parser.Found("j", &jobs)) return true;
  unsigned long count = 0;
  if (jobs.empty() || jobs.find_first_not_of("0123456789") != wxString::npos ||
      !jobs.ToULong(&count)) {
    complaint = "Invalid number of jobs '" + jobs + "'.\n";
    return false;
  }
  jobCount = count;
  return true;
}

wxString WrongCommandLineText(const wxString& complaint) {
  wxString lines = complaint;
  if (lines.EndsWith("\n")) lines.RemoveLast();
  wxString text;
  for (const wxString& line : wxSplit(lines, '\n', '\0'))
    text += "nek2travix: " + line + "\n";
  return text + usageText + "Try 'nek2travix --help' for more information.\n";
}

bool AddFileArgument(const wxString& parameter) {
  if (!parameter.Contains("*")) {
    inputFiles.Add(parameter);
    return true;
  }
  wxString directory;
  wxString names;
  if (!SplitPattern(parameter, directory, names)) return false;
  const size_t before = inputFiles.size();
  const bool allRead = ExpandPattern(directory, names, inputFiles);
  if (allRead && inputFiles.size() == before)
    WriteStandardError("nek2travix: no file matches '" + parameter + "'\n");
  return allRead;
}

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

int ExitStatusOfRun(Request request, bool allConverted, bool consoleWritten) {
  if (request == Request::kWrong) return kExitUsage;
  return allConverted && consoleWritten ? kExitConverted : kExitFileFailed;
}

void RecordInputIdentities() {
  inputIdentities.clear();
  for (const wxString& name : inputFiles) {
    struct stat file;
    if (stat(NameBytes(name).c_str(), &file) == 0)
      inputIdentities.insert({file.st_dev, file.st_ino});
  }
}

bool IsInputFile(const std::string& path) {
  struct stat file;
  return lstat(path.c_str(), &file) == 0 &&
         inputIdentities.count({file.st_dev, file.st_ino}) != 0;
}
