// The sentinel lines appended to every opened file, so that a reader
// stepping past the file's last line finds these instead of the end of the
// lines, and the bound on how many of them the walk and the readers read.
#ifndef NEK2TRAVIX_READERS_SENTINEL_LINES_H_
#define NEK2TRAVIX_READERS_SENTINEL_LINES_H_

#include <cstddef>

#include <wx/string.h>
#include <wx/textfile.h>

extern const wxString sentinelLine;

// The walk over the sections reads this many sentinel lines, and no reader
// reads more: the arc reader takes the line after its description untested
// and fails on the next line that is not "}", a graphics line or a line
// with a double quote, which a sentinel line is not; every other reader
// fails on the first sentinel line it reads.
constexpr size_t sentinelLinesRead = 2;
constexpr size_t sentinelLineCount = 4;
static_assert(sentinelLineCount >= sentinelLinesRead,
              "a reader would read past the end of the lines");

// The number of the file's own lines, before the sentinel lines.
size_t FileLineCount(const wxTextFile& inputText);

// True when the line at index is one of the appended sentinel lines.
bool IsSentinelLine(const wxTextFile& inputText, size_t index);

// The index at which the walk over the sections stops: past the file's own
// lines and the first sentinelLinesRead sentinel lines.
size_t WalkEndLine(const wxTextFile& inputText);

#endif  // NEK2TRAVIX_READERS_SENTINEL_LINES_H_
