#include "driver/command_line.h"

#include <sys/stat.h>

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

std::set<std::pair<dev_t, ino_t>> inputIdentities;

bool ReadConversionOptions(const wxCmdLineParser& parser, wxString& complaint) {
  quietConsole = parser.Found("q");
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
