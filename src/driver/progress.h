// The progress line on standard error for a file that takes long: once the
// file has been converting for longer than the delay, a second, the share
// of its lines read, then "writing", rewritten in place and cleared when
// the file ends. The control bytes of the file's name are shown escaped,
// as "\x1b". Only a terminal sees it: on any other standard error nothing
// is written.
#ifndef NEK2TRAVIX_DRIVER_PROGRESS_H_
#define NEK2TRAVIX_DRIVER_PROGRESS_H_

#include <chrono>
#include <cstddef>

#include <wx/string.h>

// Steps of the walk since the clock was last read.
extern unsigned progressSteps;

// The clock the progress line reads, and how long a file converts before
// the line appears; a test replaces both.
extern std::chrono::steady_clock::time_point (*progressClock)();
extern std::chrono::steady_clock::duration progressDelay;

// Lets the progress line appear when wanted and standard error is a
// terminal.
void EnableProgressOnTerminal(bool wanted);

// Called as a file starts and as it ends; the end clears the line.
void StartFileProgress(const wxString& name);
void EndFileProgress();

// Reads the clock and shows lineNumber of lineCount when the file has been
// converting for longer than the delay.
void ShowLinesRead(size_t lineNumber, size_t lineCount);

// The same for the writing of the document.
void ShowWriting();

// Clears the line, if one is shown, so that other text on standard error
// starts at the left; the next showing writes it again.
void ClearProgressLine();

// The same from a signal handler, with async-signal-safe calls only.
void ClearProgressLineInHandler();

// A step of the walk over the lines: the clock is read only every so many.
inline void CountWalkStep(size_t lineNumber, size_t lineCount) {
  constexpr unsigned kStepsPerClockReading = 1024;
  if (++progressSteps < kStepsPerClockReading) return;
  progressSteps = 0;
  ShowLinesRead(lineNumber, lineCount);
}

#endif  // NEK2TRAVIX_DRIVER_PROGRESS_H_
