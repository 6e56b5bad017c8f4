#include "driver/command_line.h"

#include <wx/dir.h>
#include <wx/filefn.h>

// Both switches are help switches to the parser: either one ends the
// parsing, so that no file parameter is required with it.
const wxCmdLineEntryDesc commandLineDesc[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help text and exit",
     wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, nullptr, "version", "show the version and exit",
     wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "nek_file", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_MULTIPLE},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

const char logoText[] =
    "Convert NEK files to TRAVIX 2 format. Parses v4.3 NEK-format files only!";

const char versionText[] = "nek2travix " NEK2TRAVIX_VERSION "\n";

wxArrayString inputFiles;

namespace {

// Directories are listed without following links, so that a link is never
// descended into; files are listed through links, so that a link to a
// directory is not taken for a file either.
int ListingFlags(int kind) {
  return kind | wxDIR_HIDDEN | (kind == wxDIR_DIRS ? wxDIR_NO_FOLLOW : 0);
}

wxArrayString SortedListing(const wxDir& directory, const wxString& pattern,
                            int kind) {
  wxArrayString names;
  wxString name;
  for (bool more = directory.GetFirst(&name, pattern, ListingFlags(kind));
       more; more = directory.GetNext(&name))
    names.Add(name);
  names.Sort();
  return names;
}

wxString JoinPath(const wxString& directory, const wxString& name) {
  return directory.EndsWith("/") ? directory + name : directory + "/" + name;
}

}  // namespace

void ExpandPattern(const wxString& directory, const wxString& pattern,
                   wxArrayString& files) {
  wxDir listing;
  if (!wxDir::Exists(directory) || !listing.Open(directory)) return;
  for (const wxString& subdirectory :
       SortedListing(listing, wxEmptyString, wxDIR_DIRS))
    ExpandPattern(JoinPath(directory, subdirectory), pattern, files);
  for (const wxString& file : SortedListing(listing, pattern, wxDIR_FILES))
    files.Add(JoinPath(directory, file));
}

bool AddFileArgument(const wxString& parameter) {
  if (!parameter.Contains("*")) {
    inputFiles.Add(parameter);
    return true;
  }
  const size_t slash = parameter.find_last_of('/');
  if (slash == wxString::npos) {
    ExpandPattern(wxGetCwd(), parameter, inputFiles);
  } else {
    const wxString directory = slash == 0 ? wxString("/") : parameter.substr(0, slash);
    ExpandPattern(directory, parameter.substr(slash + 1), inputFiles);
  }
  return true;
}
