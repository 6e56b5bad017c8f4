#include "driver/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <wx/msgout.h>
#include <wx/wxcrt.h>

#include "driver/file_list.h"
#include "driver/file_patterns.h"
#include "driver/option_table.h"
#include "readers/file_names.h"
#include "records/console.h"

wxArrayString inputFiles;

std::set<size_t> matchedFileIndices;
std::vector<std::string> patternWarnings;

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
  // Appends, so that a complaint printed in several calls is kept whole.
  void Output(const wxString& text) override { printed += text; }
  wxString printed;
};

// Swaps in its own message output for the length of the parse and puts the previous one back,
// because output is a local object that must not stay installed after the return. The text in
// printed is given a final newline when it has any content.
Request ParseArguments(wxCmdLineParser& parser, wxString& printed) {
  ParserOutput output;
  wxMessageOutput* const previous = wxMessageOutput::Set(&output);
  // The false keeps the parser from printing its own usage text. The result is 0 for a good
  // command line, positive for a syntax error and negative when a help switch ended the parse.
  const int result = parser.Parse(false);
  wxMessageOutput::Set(previous);
  printed = output.printed;
  if (!printed.empty() && !printed.EndsWith("\n")) printed += '\n';
  if (result == 0) return Request::kFiles;
  if (result > 0) return Request::kWrong;
  // --version is described as a help switch too, so the result is the same for both and only Found
  // tells them apart.
  return parser.Found("version") ? Request::kVersion : Request::kHelp;
}

// An option whose name the parser cannot read, such as "-%" or "--*",
// would be named as '' in its complaint, and the empty name of a long one
// trips an assertion of the library. The parser is handed a stand-in
// instead, an unknown option of letters and digits that no argument holds,
// and what it prints is given back the text that was typed.
struct StandIn {
  // For "-%" typed as the first such option, argument is "-zz...z0", name is "zz...z0",
  // typedArgument is "-%" and typedName is "%". Both forms are kept because a message may quote
  // the option with or without its dashes.
  wxString argument;
  wxString name;
  wxString typedArgument;
  wxString typedName;
};

// The length of the option name at the start of text as the parser reads
// it: letters, digits, '_', '-' and '?'.
size_t OptionNameLength(const wxString& text) {
  // Stops at the first character that cannot belong to a name: "jobs=4" gives 4, "%x" gives 0, and
  // an empty text gives 0.
  size_t length = 0;
  while (length < text.length()) {
    const wxUniChar c = text[length];
    if (!wxIsalnum(c) && c != '_' && c != '-' && c != '?') break;
    ++length;
  }
  return length;
}

// True for an argument that the parser takes for an option and reads no
// name of; a long name of a single '-' is read as the empty name negated.
bool HasNoOptionName(const wxString& argument) {
  // A lone "-" is a FILE and "--" ends the options, so neither counts. "-%" leaves "%" and "--*"
  // leaves "*", both with a name length of 0. "---" leaves "-", the single dash of the second
  // case, while "--jobs" has a name of 4 characters and passes.
  if (argument.length() < 2 || argument[0] != '-' || argument == "--") return false;
  const bool isLong = argument.length() >= 3 && argument[1] == '-';
  const wxString text = argument.substr(isLong ? 2 : 1);
  const size_t length = OptionNameLength(text);
  return length == 0 || (isLong && length == 1 && text[0] == '-');
}

// Complains as the parser does of a missing FILE, as it did while FILE
// was required.
bool NamesAFile(const wxCmdLineParser& parser, wxString& complaint) {
  // The list counts as naming files even before it is read, so an empty one is not a wrong command
  // line.
  if (parser.GetParamCount() > 0 || parser.Found("files-from")) return true;
  complaint = "The required parameter 'FILE' was not specified.\n";
  return false;
}

// Appends the names of the list of --files-from to inputFiles; false when
// the list could not be read.
bool AddListedFiles(const RunOptions& options) {
  std::vector<std::string> names;
  if (!ReadFileList(options.listPath, options.listNulSeparated ? '\0' : '\n', names))
    return false;
  for (const std::string& name : names) inputFiles.Add(NameFromBytes(name));
  return true;
}

// The arguments as byte-for-byte characters, not as the locale would
// decode them, with a stand-in for each option that has no name.
std::vector<wxString> ArgumentsForParser(int argc, char** argv,
                                         std::vector<StandIn>& standIns) {
  // Every argument gives exactly one entry, in the same place, so the caller can still pass argc
  // along with the result. The program name at index 0 is never treated as an option.
  std::vector<wxString> arguments;
  size_t longest = 0;
  for (int i = 0; i < argc; ++i) longest = std::max(longest, strlen(argv[i]));
  const wxString standInStart(longest + 1, 'z');
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    const wxString argument = NameFromBytes(argv[i]);
    const bool doubleDash = i > 0 && argument == "--";
    // After the first "--" an argument such as "-%" is a file name and has to reach the parser
    // unchanged.
    if (i > 0 && !optionsEnded && HasNoOptionName(argument)) {
      // The typed dashes are kept, so that a short option stays short and a long one stays long
      // for the parser.
      const size_t dashes = argument[1] == '-' ? 2 : 1;
      const wxString name = standInStart + wxString::Format("%zu", standIns.size());
      const wxString standIn = argument.substr(0, dashes) + name;
      standIns.push_back({standIn, name, argument, argument.substr(dashes)});
      arguments.push_back(standIn);
      continue;
    }
    // The first "--" is passed on, since the parser needs it to end the options. In "-- a -- b"
    // only the second one is replaced, and ReadCommandLine later restores it as a file between a
    // and b.
    arguments.push_back(doubleDash && optionsEnded ? kLaterDoubleDash : argument);
    if (doubleDash) optionsEnded = true;
  }
  return arguments;
}

// The text with every stand-in, as the option or as the value of one,
// given back what was typed.
wxString WithTypedArguments(wxString text, const std::vector<StandIn>& standIns) {
  for (const StandIn& standIn : standIns) {
    text.Replace("'" + standIn.argument + "'", "'" + standIn.typedArgument + "'");
    text.Replace("'" + standIn.name + "'", "'" + standIn.typedName + "'");
  }
  return text;
}

// Writes the help or the version. A reader that has gone before reading it
// all, as head(1) goes, makes no failure; any other failure to write stays
// on standard output for the end of the run to report.
void WriteAnswer(const wxString& text) {
  // Cleared first, so that an EPIPE left by an earlier call is not taken for the result of this
  // write. The flush must come before the test, because a buffered text may meet the closed pipe
  // only then.
  errno = 0;
  WriteStandardOutput(text);
  fflush(stdout);
  if (ferror(stdout) && errno == EPIPE) clearerr(stdout);
}

// The warning about the files that a pattern matches only in another case.
wxString OtherCaseWarning(const wxString& parameter, size_t count) {
  return wxString::Format("%zu %s '", count, count == 1 ? "file matches" : "files match") +
         parameter + "' only in another case (--ignore-case takes them)";
}

// Records a warning of the patterns' walk and says it unless quiet.
void WarnOfPattern(const RunOptions& options, const wxString& text) {
  patternWarnings.push_back(ConsoleBytes(text));
  if (!options.quietConsole) WriteStandardError("nek2travix: " + text + "\n");
}

}  // namespace

bool ReadConversionOptions(const wxCmdLineParser& parser, RunOptions& options,
                           wxString& complaint) {
  options.quietConsole = parser.Found("q");
  options.readAsUtf8 = false;
  wxString encoding;
  if (parser.Found("encoding", &encoding)) {
    const wxString name = encoding.Lower();
    options.readAsUtf8 = name == "utf-8" || name == "utf8";
    if (!options.readAsUtf8 && name != "latin1" && name != "iso-8859-1") {
      complaint = "Invalid encoding '" + encoding + "'.\n";
      return false;
    }
  }
  options.drawPictures = parser.Found("svg");
  wxString jobs;
  if (!parser.Found("j", &jobs)) return true;
  unsigned long count = 0;
  if (jobs.empty() || jobs.find_first_not_of("0123456789") != wxString::npos ||
      !jobs.ToULong(&count)) {
    complaint = "Invalid number of jobs '" + jobs + "'.\n";
    return false;
  }
  options.jobCount = count;
  return true;
}

bool ReadOutputOptions(const wxCmdLineParser& parser, RunOptions& options,
                       wxString& complaint) {
  options.updateOnly = parser.Found("u");
  options.checkOnly = parser.Found("check");
  options.outputDirectory.clear();
  if (parser.Found("o", &options.outputDirectory) && options.outputDirectory.empty()) {
    complaint = "Invalid output directory ''.\n";
    return false;
  }
  PassOverDirectory(NameBytes(options.outputDirectory));
  return true;
}

bool ReadRunOptions(const wxCmdLineParser& parser, RunOptions& options, wxString& complaint) {
  wxString logPath;
  options.logGiven = parser.Found("log", &logPath);
  options.logPath = NameBytes(logPath);
  wxString reportPath;
  options.reportGiven = parser.Found("report", &reportPath);
  options.reportPath = NameBytes(reportPath);
  wxString listPath;
  options.listGiven = parser.Found("files-from", &listPath);
  options.listPath = NameBytes(listPath);
  options.listNulSeparated = parser.Found("0");
  options.ignoreCase = parser.Found("ignore-case");
  if (options.listNulSeparated && !options.listGiven) {
    complaint = "Option '0' needs --files-from.\n";
    return false;
  }
  options.listInputsOnly = parser.Found("list");
  const char* other = !options.listInputsOnly   ? nullptr
                      : parser.Found("check")   ? "--check"
                      : options.logGiven        ? "--log"
                      : options.reportGiven     ? "--report"
                      : parser.Found("svg")     ? "--svg"
                                                : nullptr;
  if (other == nullptr) return true;
  complaint = wxString("Option 'list' cannot go with ") + other + ".\n";
  return false;
}

bool ReadStandardInputOption(const wxCmdLineParser& parser, RunOptions& options,
                             wxString& complaint) {
  options.standardInputGiven = false;
  bool given = false;
  for (size_t i = 0; i < parser.GetParamCount(); ++i)
    if (parser.GetParam(i) == "-") given = true;
  if (!given) return true;
  const char* other = parser.GetParamCount() > 1 ? "another FILE"
                      : parser.Found("files-from") ? "--files-from"
                      : parser.Found("o")          ? "-o"
                      : parser.Found("u")          ? "-u"
                      : parser.Found("j")          ? "-j"
                      : parser.Found("svg")        ? "--svg"
                                                   : nullptr;
  if (other == nullptr) {
    options.standardInputGiven = true;
    return true;
  }
  complaint = wxString("'-' (standard input to standard output) cannot go with ") + other +
              ".\n";
  return false;
}

wxString WrongCommandLineText(const wxString& complaint) {
  wxString lines = complaint;
  if (lines.EndsWith("\n")) lines.RemoveLast();
  wxString text;
  for (const wxString& line : wxSplit(lines, '\n', '\0'))
    text += "nek2travix: " + line + "\n";
  return text + UsageText() + "Try 'nek2travix --help' for more information.\n";
}

bool AddFileArgument(const RunOptions& options, const wxString& parameter) {
  if (!parameter.Contains("*")) {
    inputFiles.Add(parameter);
    return true;
  }
  wxString directory;
  wxString names;
  SplitPattern(parameter, directory, names);
  const size_t before = inputFiles.size();
  size_t otherCaseFiles = 0;
  const bool allRead =
      ExpandPattern(directory, names, options.ignoreCase, inputFiles, otherCaseFiles);
  for (size_t index = before; index < inputFiles.size(); ++index)
    matchedFileIndices.insert(index);
  if (allRead && inputFiles.size() == before)
    WarnOfPattern(options, "no file matches '" + parameter + "'");
  if (otherCaseFiles > 0) WarnOfPattern(options, OtherCaseWarning(parameter, otherCaseFiles));
  return allRead;
}

Request ReadCommandLine(int argc, char** argv, RunOptions& options, bool& allRead) {
  options = RunOptions();
  patternWarnings.clear();
  std::vector<StandIn> standIns;
  std::vector<wxString> arguments = ArgumentsForParser(argc, argv, standIns);
  std::vector<wxChar*> pointers;
  for (wxString& argument : arguments)
    pointers.push_back(const_cast<wxChar*>(argument.wc_str()));
  pointers.push_back(nullptr);

  wxCmdLineParser parser;
  parser.SetCmdLine(argc, pointers.data());
  const std::vector<wxCmdLineEntryDesc> entries = ParserEntries();
  parser.SetDesc(entries.data());
  wxString printed;
  Request request = ParseArguments(parser, printed);
  if (request == Request::kFiles &&
      !(NamesAFile(parser, printed) && ReadConversionOptions(parser, options, printed) &&
        ReadRunOptions(parser, options, printed)))
    request = Request::kWrong;
  if (request == Request::kFiles && !(ReadOutputOptions(parser, options, printed) &&
                                      ReadStandardInputOption(parser, options, printed)))
    request = Request::kWrong;
  if (request == Request::kWrong)
    WriteStandardError(WrongCommandLineText(WithTypedArguments(printed, standIns)));
  if (request == Request::kHelp) WriteAnswer(HelpText(bugReportAddress));
  if (request == Request::kVersion) WriteAnswer(versionText);
  if (request != Request::kFiles) return request;
  allRead = true;
  for (size_t i = 0; i < parser.GetParamCount(); ++i) {
    const wxString parameter = parser.GetParam(i);
    if (!AddFileArgument(options, parameter == kLaterDoubleDash ? wxString("--") : parameter))
      allRead = false;
  }
  if (options.listGiven && !AddListedFiles(options)) allRead = false;
  return request;
}

// The help and the version pass through here as well: --help with its output on a full disk has
// allConverted true but consoleWritten false, and gives kExitFileFailed.
int ExitStatusOfRun(Request request, bool allConverted, bool consoleWritten) {
  if (request == Request::kWrong) return kExitUsage;
  return allConverted && consoleWritten ? kExitConverted : kExitFileFailed;
}

