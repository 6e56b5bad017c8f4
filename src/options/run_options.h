// The options of a run beyond the format: what a command line asks of the
// conversion, of where its documents go and of how the run is recorded,
// read once and passed by const reference to what needs them.
#ifndef NEK2TRAVIX_OPTIONS_RUN_OPTIONS_H_
#define NEK2TRAVIX_OPTIONS_RUN_OPTIONS_H_

#include <string>

#include <wx/string.h>

// Every option of a command line beyond the format, as ReadCommandLine
// reads them, handed as one value to whatever needs one.
struct RunOptions {
  // -q: only the console lines of files that failed are printed.
  bool quietConsole = false;
  // -j: how many files are converted at once; 0 stands for one per
  // processor, 1 for one file after another in this process.
  unsigned long jobCount = 1;
  // --encoding=utf-8: the files are read as UTF-8, not as Latin-1.
  bool readAsUtf8 = false;
  // -o, -u and --check: the directory that the documents go under (empty:
  // each beside its input), whether a file whose document is up to date is
  // passed over, and whether documents are only made and counted, never
  // written.
  wxString outputDirectory;
  bool updateOnly = false;
  bool checkOnly = false;
  // --log, --report, --files-from, -0 and --ignore-case: how the run is
  // recorded and which files it takes.
  bool logGiven = false;
  std::string logPath;
  bool reportGiven = false;
  std::string reportPath;
  bool listGiven = false;
  std::string listPath;
  bool listNulSeparated = false;
  bool ignoreCase = false;
  // --list: the inputs and their documents are listed, and nothing is
  // converted.
  bool listInputsOnly = false;
  // The one FILE is '-': the net is read from standard input and its
  // document written to standard output.
  bool standardInputGiven = false;
  // --svg: every document written gets its picture beside it.
  bool drawPictures = false;
};

#endif  // NEK2TRAVIX_OPTIONS_RUN_OPTIONS_H_
