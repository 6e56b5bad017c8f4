#include "driver/batch_loop.h"

#include <unistd.h>

#include <cstdio>
#include <new>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "document/output_file.h"
#include "document/xml_engine.h"
#include "driver/command_line.h"
#include "driver/file_conversion.h"
#include "driver/input_listing.h"
#include "driver/parallel_jobs.h"
#include "jobs/machine_resources.h"
#include "jobs/signals.h"
#include "places/document_places.h"
#include "places/input_identities.h"
#include "places/output_clashes.h"
#include "places/run_inputs.h"
#include "readers/file_names.h"
#include "records/console.h"
#include "records/progress.h"
#include "records/run_log.h"
#include "records/run_report.h"

namespace {

// False when the engine did not start, which is said on standard error, or
// when a file was not written.
bool StartEngineAndConvert(const RunOptions& options, const std::vector<RunInput>& inputs) {
  StartRunSummary();
  runSummary.warnings = patternWarnings;
  if (!StartXmlEngine()) return false;
  StartBatchProgress(inputs.size(), options.quietConsole);
  const size_t jobs = JobsToRun(options, inputs.size());
  const bool written = jobs > 1 ? ConvertInputFilesInJobs(options, inputs, jobs)
                                : ConvertInputFiles(options, inputs);
  ShowBatchSummary(SummaryText(SummaryOfRun()));
  return written;
}

// False, said on standard error, when the console lines could not all be
// written.
bool FlushConsoleLines() {
  if (fflush(stdout) == 0 && !ferror(stdout) && !ConsoleWriteFailed()) return true;
  WriteStandardError("nek2travix: the console lines could not be written\n");
  return false;
}

// The log and the report, each checked to stand apart from the files of
// the batch, from the list of --files-from, from the other and, with '-',
// from standard output, before either is made; one that does not makes the
// command line wrong, which is said. Then the log is opened.
bool StartRunFiles(const RunOptions& options, const std::vector<RunInput>& inputs) {
  std::vector<RunFile> runFiles;
  if (options.listGiven && options.listPath != "-")
    runFiles.push_back({"list", options.listPath});
  const size_t firstOutput = runFiles.size();
  if (options.logGiven) runFiles.push_back({"log", options.logPath});
  if (options.reportGiven) runFiles.push_back({"report", options.reportPath});
  wxString complaint;
  for (size_t i = firstOutput; i < runFiles.size(); ++i) {
    const std::vector<RunFile> earlier(runFiles.begin(), runFiles.begin() + i);
    if (!StandsApart(runFiles[i], inputs, options.drawPictures, earlier, complaint) ||
        (options.standardInputGiven && !StandsApartFromStandardOutput(runFiles[i], complaint))) {
      WriteStandardError(WrongCommandLineText(complaint));
      return false;
    }
  }
  if (options.logGiven) OpenRunLog(options.logPath);
  if (options.reportGiven) StartRunReport(options.reportPath);
  return true;
}

int RunWithLibrary(int argc, char** argv) {
  if (!StartUp()) return kExitFileFailed;
  RunOptions options;
  bool allRead = true;
  Request request = ReadCommandLine(argc, argv, options, allRead);
  const std::vector<RunInput> inputs = request == Request::kFiles
                                           ? DescribeInputs(options, inputFiles, matchedFileIndices)
                                           : std::vector<RunInput>();
  if (request == Request::kFiles && options.listInputsOnly) {
    const bool allNamed = ListInputs(options, inputs);
    const bool listWritten = FlushConsoleLines();
    wxUninitialize();
    return ExitStatusOfRun(request, allRead && allNamed, listWritten);
  }
  if (request == Request::kFiles && !StartRunFiles(options, inputs)) request = Request::kWrong;
  bool allConverted = allRead;
  if (request == Request::kFiles && !StartEngineAndConvert(options, inputs)) allConverted = false;
  ActOnEndingSignal();
  if (request == Request::kFiles && !EndRunLog()) allConverted = false;
  if (request == Request::kFiles && !EndRunReport(SummaryOfRun(), 0)) allConverted = false;
  const bool consoleWritten = FlushConsoleLines();
  ActOnEndingSignal();
  wxUninitialize();
  return ExitStatusOfRun(request, allConverted, consoleWritten);
}

// A run in one process ended by a signal drops the output being written
// and writes the page of the files that had ended; each of them has been
// printed and logged as it ended.
void EndRunInOneProcessBySignal(int signalNumber) {
  RemovePendingTemporaryFile();
  ClearProgressLine();
  EndRunReport(SummaryOfRun(), signalNumber);
}

// The libraries' state may be half made, and their destructors at exit
// would trip over it.
[[noreturn]] void EndAfterFailure(const char* what) {
  fprintf(stderr, "nek2travix: %s\n", what);
  fflush(stdout);
  _exit(kExitFileFailed);
}

}  // namespace

bool StartUp() {
  wxApp::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "nek2travix");
  if (!wxInitialize()) {
    fputs("Failed to initialize the wxWindows library, aborting.\n", stderr);
    return false;
  }
  UseByteFileNames();
  InstallConsoleLog();
  CaptureCreationMask();
  return true;
}

bool StartXmlEngine() {
  if (InitXmlEngine()) return true;
  fputs(("nek2travix: " + errorText).c_str(), stderr);
  return false;
}

bool ConvertInputFiles(const RunOptions& options, const std::vector<RunInput>& inputs) {
  RecordInputIdentities(options, inputs);
  RecordDocumentOwners(options, inputs);
  CheckOutputTree(options, inputs);
  EnableProgressOnTerminal(!options.quietConsole);
  bool allWritten = true;
  uint64_t available = 0;
  const bool memoryKnown = AvailableMemory(available);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const RunInput& input = inputs[i];
    const ErrorLine warning =
        memoryKnown ? MemoryWarning(input.name, EstimatedMemoryOfInput(options, input), available)
                    : ErrorLine();
    SetFileNumber(i + 1);
    FileOutcome outcome = ConvertInputFile(options, input);
    PutMemoryWarningFirst(outcome, warning);
    PrintAndRecordOutcome(options, input, outcome);
    RecordInReport(options, input, outcome);
    ActOnEndingSignal();
    if (!Written(outcome)) allWritten = false;
  }
  return allWritten;
}

int RunConverter(int argc, char** argv) {
  if (!OpenClosedStandardDescriptors()) {
    fputs("nek2travix: a closed standard descriptor could not be opened on /dev/null\n",
          stderr);
    return kExitFileFailed;
  }
  InstallSignalHandlers();
  endBySignal = EndRunInOneProcessBySignal;
  // Each console line leaves in one write, so that the lines of runs that
  // share one log, as xargs -P starts them, never mix.
  setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  try {
    return RunWithLibrary(argc, argv);
  } catch (const std::bad_alloc&) {
    EndAfterFailure("out of memory");
  } catch (const std::exception& failure) {
    // The library's text conversions give a null string when memory runs
    // out, which the standard strings refuse with an exception of their own.
    EndAfterFailure(failure.what());
  }
}
