// The progress line on standard error for a file that takes long: once the
// file has been converting for longer than the delay, a second, the share
// of its lines read, then "writing", rewritten in place and cleared when
// the file ends. The control bytes of the file's name are shown escaped,
// as "\x1b". In a batch of more than one file that is not quiet, the line
// begins with the file's place in the batch; with workers, a line for the
// batch shows how many files have ended and are running and the time left,
// once the run has taken longer than the delay, and a summary line ends
// the batch. Only a terminal sees them: on any other standard error
// nothing is written.
#ifndef NEK2TRAVIX_RECORDS_PROGRESS_H_
#define NEK2TRAVIX_RECORDS_PROGRESS_H_

#include <chrono>
#include <cstddef>
#include <string>

#include <wx/string.h>

// Steps of the walk since the clock was last read.
extern unsigned progressSteps;

// The clock the progress line reads, and how long a file converts before
// the line appears; a test replaces both.
extern std::chrono::steady_clock::time_point (*progressClock)();
extern std::chrono::steady_clock::duration progressDelay;

// Lets the progress line appear when wanted and standard error is a
// terminal; either way, each block of output written acts on an ending
// signal first, as ShowWriting does.
void EnableProgressOnTerminal(bool wanted);

// Lets the lines of a batch of files appear when standard error is a
// terminal, there is more than one file and the run is not quiet; starts
// the batch's clock.
void StartBatchProgress(size_t files, bool quiet);

// The file about to start is the number-th of the batch, from 1.
void SetFileNumber(size_t number);

// True while the lines of a batch may appear.
bool BatchProgressOnTerminal();

// With workers: once the batch has taken more than a second, shows how
// many files have ended of all, how many are running and, once one has
// ended, the time left as the pace so far gives it.
void ShowBatchLine(size_t ended, size_t running);

// Seconds, rounded to the nearest, as m:ss, or h:mm:ss from an hour on.
std::string ClockText(double seconds);

// Writes the summary line of the batch, when the lines of a batch may
// appear.
void ShowBatchSummary(const std::string& summary);

// Called as a file starts and as it ends; the end clears the line.
void StartFileProgress(const wxString& name);
void EndFileProgress();

// Acts on an ending signal, if one was recorded; then reads the clock and
// shows lineNumber of lineCount when the file has been converting for
// longer than the delay.
void ShowLinesRead(size_t lineNumber, size_t lineCount);

// The same for the writing of the document, before each block of it.
void ShowWriting();

// Clears the line, if one is shown, so that other text on standard error
// starts at the left; the next showing writes it again.
void ClearProgressLine();

// A step of the walk over the lines: the clock is read only every so many.
inline void CountWalkStep(size_t lineNumber, size_t lineCount) {
  constexpr unsigned kStepsPerClockReading = 1024;
  if (++progressSteps < kStepsPerClockReading) return;
  progressSteps = 0;
  ShowLinesRead(lineNumber, lineCount);
}

#endif  // NEK2TRAVIX_RECORDS_PROGRESS_H_
