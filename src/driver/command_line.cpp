#include "driver/command_line.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <wx/filefn.h>

#include "driver/console.h"
#include "driver/file_names.h"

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

namespace {

// The names in one directory that the walk takes: subdirectories (not
// links to them) and matching regular files (or links to them), as bytes.
struct Listing {
  std::vector<std::string> subdirectories;
  std::vector<std::string> files;
};

std::string JoinPath(const std::string& directory, const std::string& name) {
  return !directory.empty() && directory.back() == '/' ? directory + name
                                                       : directory + "/" + name;
}

// Sorts one entry of an open directory into the listing. False, with
// errno set, when the entry cannot be looked at; one that is gone since it
// was listed is passed over.
bool SortEntry(int directory, const char* name, const wxString& pattern,
               Listing& listing) {
  struct stat entry;
  if (fstatat(directory, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT;
  if (S_ISDIR(entry.st_mode)) {
    listing.subdirectories.push_back(name);
    return true;
  }
  if (!wxMatchWild(pattern, NameFromBytes(name), false)) return true;
  if (S_ISLNK(entry.st_mode) && fstatat(directory, name, &entry, 0) != 0)
    return true;
  if (S_ISREG(entry.st_mode)) listing.files.push_back(name);
  return true;
}

// Reads a whole directory and closes it before any other is opened, so
// that the walk holds one descriptor whatever the depth. False, with errno
// set, when the directory cannot be read.
bool ReadDirectory(const std::string& path, const wxString& pattern,
                   Listing& listing) {
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) return false;
  bool complete = true;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(directory);
    if (entry == nullptr) {
      complete = errno == 0;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
      continue;
    if (!SortEntry(dirfd(directory), entry->d_name, pattern, listing)) {
      complete = false;
      break;
    }
  }
  const int error = errno;
  closedir(directory);
  errno = error;
  std::sort(listing.subdirectories.begin(), listing.subdirectories.end());
  std::sort(listing.files.begin(), listing.files.end());
  return complete;
}

void ReportUnreadableDirectory(const std::string& path, int error) {
  WriteStandardError("nek2travix: " + NameFromBytes(path.c_str()) + ": " +
                     NameFromBytes(std::strerror(error)) + "\n");
}

// The directory a pattern names, and the pattern of names within it.
// False when the working directory is unknown, which the library has said.
bool SplitPattern(const wxString& parameter, wxString& directory, wxString& names) {
  const size_t slash = parameter.find_last_of('/');
  if (slash == wxString::npos) {
    directory = wxGetCwd();
    names = parameter;
    return !directory.empty();
  }
  directory = slash == 0 ? wxString("/") : parameter.substr(0, slash);
  names = parameter.substr(slash + 1);
  return true;
}

}  // namespace

bool ExpandPattern(const wxString& directory, const wxString& pattern,
                   wxArrayString& files) {
  // Work still to do, the next at the back: a directory to read, or a
  // file to append.
  struct Step {
    std::string path;
    bool isDirectory;
  };
  std::vector<Step> steps = {{NameBytes(directory), true}};
  bool allRead = true;
  while (!steps.empty()) {
    const Step step = std::move(steps.back());
    steps.pop_back();
    if (!step.isDirectory) {
      files.Add(NameFromBytes(step.path.c_str()));
      continue;
    }
    Listing listing;
    if (!ReadDirectory(step.path, pattern, listing)) {
      ReportUnreadableDirectory(step.path, errno);
      allRead = false;
    }
    for (auto file = listing.files.rbegin(); file != listing.files.rend(); ++file)
      steps.push_back({JoinPath(step.path, *file), false});
    for (auto sub = listing.subdirectories.rbegin(); sub != listing.subdirectories.rend(); ++sub)
      steps.push_back({JoinPath(step.path, *sub), true});
  }
  return allRead;
}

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
