/*
 * Describes the command line in one table and derives from it both the entries for wxCmdLineParser
 * and the option lines of the help, so that a new row appears in both. ParserEntries turns the
 * rows into switches and options. HelpText joins the usage, the introduction, the rows in table
 * order and the closing text, with the helpers below laying out each row. The table and the texts
 * are constant, so the functions can be called in any order.
 */
#include "driver/option_table.h"

#include <cstring>

// Each row gives the short name, the long name, the name of the value and the help text. A null
// short name means there is only the long form, and a null value name makes the option a switch.
// The long name must not be null, as the search and the help both read it unchecked. A line end
// inside a help text starts a new line, which OptionLines indents.
const CommandLineOption commandLineOptions[] = {
    {"q", "quiet", nullptr, "print only the lines of the files that failed"},
    {"j", "jobs", "N",
     "convert up to N files at once in worker processes, with\n"
     "the lines in the order of the files; 0 means one job per\n"
     "processor; 1, the default, converts one after another"},
    {"o", "output-dir", "DIR",
     "write each document under DIR at the path of its FILE:\n"
     "below the working directory, or else from the root;\n"
     "directories below DIR are made as needed, and a\n"
     "symbolic link on the way there fails the file"},
    {"u", "update", nullptr,
     "leave a FILE whose document is no older than it as it\n"
     "is, and say '(up to date)'"},
    {nullptr, "check", nullptr,
     "convert every FILE, but write no document: say\n"
     "'(checked)' for each that would be written, and each\n"
     "failure that can be known without writing"},
    {nullptr, "log", "FILE",
     "write into FILE, emptied first, a JSON line for each file as\n"
     "its lines are printed, and a summary line at the end"},
    {nullptr, "files-from", "LIST",
     "convert the files named in LIST as well, after the FILEs,\n"
     "one a line and each taken as it is; '-' reads standard input"},
    {"0", "null", nullptr,
     "the names in LIST end with a NUL byte, as find -print0 and\n"
     "xargs -0 have them"},
    {nullptr, "ignore-case", nullptr, "let the letters A to Z of a pattern match either case"},
    {nullptr, "list", nullptr,
     "convert nothing and write nothing: print 'FILE -> DOCUMENT'\n"
     "for each FILE, in order, with ' (up to date)' under -u;\n"
     "goes with none of --check, --log, --report and --svg"},
    {nullptr, "encoding", "NAME",
     "read each FILE as latin1 (or iso-8859-1, the default) or\n"
     "as utf-8 (or utf8), in any case; under utf-8 a character\n"
     "beyond U+00FF in a name or comment fails the whole net"},
    {nullptr, "svg", nullptr,
     "also draw each document written as an SVG picture beside\n"
     "it, FILE.svg, one panel for each net"},
    {nullptr, "report", "FILE",
     "write into FILE an HTML page of the run: its counts and a\n"
     "row for each file, failures first, with its picture"},
    {"h", "help", nullptr, "display this help and exit"},
    {nullptr, "version", nullptr, "output version information and exit"},
};

// The table has no closing row, so loops over it need this count.
const size_t commandLineOptionCount = sizeof commandLineOptions / sizeof commandLineOptions[0];

namespace {

// Ends with the heading and its line end, because the first option line is appended directly after
// it.
const char kHelpBeforeOptions[] =
    "Convert Petri nets from the NEK V4.3 text format to Travix 2 XML documents.\n"
    "\n"
    "Each FILE is converted on its own and written next to itself as FILE.tvnek;\n"
    "a file that fails is reported and the next one is converted all the same.\n"
    "For each file one line on standard output says what became of it.\n"
    "\n"
    "Options:\n";

// Its first line continues the option list: "--" has no row in the table, so its text is aligned
// by hand and has to be moved if kHelpColumn changes.
const char kHelpAfterOptions[] =
    "  --               end the options: every argument after it is a FILE\n"
    "\n"
    "A FILE holding '*' is a pattern ('?' stands for one character), expanded by\n"
    "nek2travix itself in the directory it names (the working directory when it\n"
    "names none) and in every directory below it; quote it, so that the shell\n"
    "leaves it alone. The files it matches only in another case are counted in a\n"
    "warning; --ignore-case takes them.\n"
    "\n"
    "A FILE of '-' reads the net from standard input and writes its document to\n"
    "standard output, whole or not at all, and its console line, 'stdin' ->\n"
    "'stdout', and every message to standard error. It must be the only FILE, and\n"
    "goes with none of -o, -u, -j, --svg and --files-from. A character device\n"
    "named as FILE, or /dev/stdin, is read in the same way.\n"
    "\n"
    "The document of FILE is written to a temporary file in the same directory\n"
    "and renamed to FILE.tvnek only when it is complete: an earlier FILE.tvnek is\n"
    "replaced in one step, and left as it was when the file fails. An output that\n"
    "would replace one of the FILEs is not written.\n"
    "\n"
    "When standard error is a terminal and a file takes more than a second, a\n"
    "line there shows how far it has come and its place in the batch; with -j a\n"
    "line shows the files done and running and the time left instead. A batch of\n"
    "more than one file ends there with a summary line. None of it with -q.\n"
    "\n"
    "A whole archive, one job per processor, each document written only where it\n"
    "is out of date, into converted/, the names ending in .NEK as well, and the\n"
    "run logged:\n"
    "  nek2travix -j 0 -u -o converted --log run.jsonl --ignore-case '*.nek'\n"
    "run.jsonl then holds one line for each file, such as\n"
    "  {\"type\":\"file\",\"input\":\"north/a.nek\",\"output\":...,\n"
    "   \"status\":\"written\",\"message\":\"-> 'a.nek.tvnek'\",...,\"seconds\":0.012}\n"
    "and {\"type\":\"summary\",\"files\":2536,\"written\":312,...} at its end.\n"
    "\n"
    "Exit status:\n"
    "  0  every FILE was converted and written, or --help or --version\n"
    "  1  a FILE could not be opened, converted or written, standard output could\n"
    "     not be written, or the list, the log or the report could not be read or\n"
    "     written\n"
    "  2  wrong command line, or a log or report that is a FILE, the document\n"
    "     or picture of one, the list, or the other of the two; nothing was\n"
    "     converted\n";

// The column at which the text of every option line of the help begins.
constexpr size_t kHelpColumn = 19;

// The name must be one in the table, since a match is the only thing that ends the search.
const CommandLineOption& OptionNamed(const char* longName) {
  size_t i = 0;
  while (strcmp(commandLineOptions[i].longName, longName) != 0) ++i;
  return commandLineOptions[i];
}

// "--name" with "=VALUE" for an option that takes a value.
std::string LongForm(const CommandLineOption& option) {
  // The row for log gives "--log=FILE", the one for quiet just "--quiet".
  std::string form = std::string("--") + option.longName;
  if (option.valueName != nullptr) form += std::string("=") + option.valueName;
  return form;
}

// The lines of an option in the help: its names, then its text from the
// help column on, on the same line when the names leave room for it.
std::string OptionLines(const CommandLineOption& option) {
  // The six blanks are as wide as "  -j, ", so the long names line up whether or not there is a
  // short one.
  std::string names = option.shortName != nullptr
                          ? std::string("  -") + option.shortName + ", "
                          : std::string(6, ' ');
  names += LongForm(option);
  // At least two blanks must separate names and text, so names of up to 17 characters share the
  // line. "  -j, --jobs=N" has 14 and is padded with 5 blanks; "      --ignore-case" has 19, so
  // its text starts on the next line. The same test keeps the unsigned subtraction from going
  // below zero.
  std::string lines = names.size() + 2 <= kHelpColumn
                          ? names + std::string(kHelpColumn - names.size(), ' ')
                          : names + "\n" + std::string(kHelpColumn, ' ');
  for (const char* c = option.help; *c != '\0'; ++c) {
    lines += *c;
    // Indents whatever follows a line end, so a help text should not end with one: that would
    // leave a line of blanks. The last line end is added on return.
    if (*c == '\n') lines += std::string(kHelpColumn, ' ');
  }
  return lines + "\n";
}

}  // namespace

// The entries hold pointers to the strings of the table, not copies; these last as long as the
// program, so the vector can be handed around freely.
std::vector<wxCmdLineEntryDesc> ParserEntries() {
  std::vector<wxCmdLineEntryDesc> entries;
  for (size_t i = 0; i < commandLineOptionCount; ++i) {
    const CommandLineOption& option = commandLineOptions[i];
    const bool takesValue = option.valueName != nullptr;
    // Both are marked as help options, which makes wxCmdLineParser stop at them instead of going
    // on to the remaining arguments.
    const bool answers = strcmp(option.longName, "help") == 0 ||
                         strcmp(option.longName, "version") == 0;
    entries.push_back({takesValue ? wxCMD_LINE_OPTION : wxCMD_LINE_SWITCH, option.shortName,
                       option.longName, option.help,
                       takesValue ? wxCMD_LINE_VAL_STRING : wxCMD_LINE_VAL_NONE,
                       answers ? wxCMD_LINE_OPTION_HELP : 0});
  }
  // Optional as well as multiple, because --files-from can supply the names without a FILE on the
  // command line.
  entries.push_back({wxCMD_LINE_PARAM, nullptr, nullptr, "FILE", wxCMD_LINE_VAL_STRING,
                     wxCMD_LINE_PARAM_MULTIPLE | wxCMD_LINE_PARAM_OPTIONAL});
  // The parser is given no count and reads up to this entry, so it must stay last.
  entries.push_back({wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0});
  return entries;
}

// The value name of --files-from comes from the table, so that usage and option list cannot
// disagree.
std::string UsageText() {
  return "Usage: nek2travix [OPTION]... FILE...\n"
         "  or:  nek2travix [OPTION]... " + LongForm(OptionNamed("files-from")) + "\n"
         "  or:  nek2travix [OPTION]... -\n"
         "  or:  nek2travix -h | --help\n"
         "  or:  nek2travix --version\n";
}

// Initialises an array, so the macro must expand to a string literal.
const char bugReportAddress[] = NEK2TRAVIX_BUG_REPORT;

// An empty bugAddress leaves out the closing line about bugs, together with the blank line before
// it.
std::string HelpText(const std::string& bugAddress) {
  std::string text = UsageText() + kHelpBeforeOptions;
  for (size_t i = 0; i < commandLineOptionCount; ++i) text += OptionLines(commandLineOptions[i]);
  text += kHelpAfterOptions;
  if (!bugAddress.empty()) text += "\nReport bugs to: " + bugAddress + "\n";
  return text;
}

// The version is joined to its neighbours by the compiler, which requires NEK2TRAVIX_VERSION to be
// a string literal too.
const char versionText[] =
    "nek2travix " NEK2TRAVIX_VERSION "\n"
    "Copyright (C) 2026 nek2travix developers\n"
    "License: MIT <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";
