// Reading a log file back onto the chart: the rules of a replay pass (replayer.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/arith.h"
#include "platform/datetime.h"
#include "platform/fileinfo.h"

// A trimmed first line of 19 characters with "." at positions 3 and 6 and ":" at 14 and
// 17 (counted from 1): the date and time of the recording start.
bool IsHeaderLine(const std::string& trimmed);

// The time of day in hours, taken from its whole milliseconds, so that a whole hour is
// exactly that hour (the stored value of 13:00:00 lies just below 13/24).
plat::Extended HoursOfDay(plat::TDateTime time);

// The whole hour at the chart's left edge: start time in hours plus the offset,
// truncated toward zero.
int32_t ReplayStartHour(plat::TDateTime startTime, int32_t offsetHours);

// X of the i-th decoded line of a pass (one second per line), in hours.
double ReplayX(plat::TDateTime startTime, int32_t startHour, int32_t i);

// The same X for every line of one pass, with the start's hours taken only once: a
// day's pass has 86 400 lines.
class ReplayXAxis {
 public:
  ReplayXAxis(plat::TDateTime startTime, int32_t startHour);
  // The start's hours plus i / 3600, in extended precision, stored as a double.
  double X(int32_t i) const;

 private:
  bool QuickX(int32_t i, double& x) const;

  plat::Extended startAfterEdge_;  // hours from the chart's left edge to the start
  double high_, low_;              // the same as two doubles, exactly: high_ + low_
};

// "Error in line " + number + ": " + LF + CR + the trimmed line as ShownLine gives it.
std::string LineErrorMessage(int32_t lineNo, const std::string& trimmed);
// The same for a line of which only its start is at hand, and its whole length.
std::string LineErrorMessage(int32_t lineNo, const std::string& start, size_t length);

// A line as a message shows it: NUL as "\0", so that nothing after it is lost; of a line
// longer than kShownLineLength characters only its start, then "… (n characters)", so
// that a file without line ends (or with LF alone) gives a box that can be read.
inline constexpr size_t kShownLineLength = 200;
std::string ShownLine(const std::string& line);
// The same for a line of `length` bytes of which `start` holds the first ones (at least
// kShownLineLength + 1 of a longer line).
std::string ShownLine(const std::string& start, size_t length);

// The bytes of a line that readers keep (plat::LineStart): many more than a message
// shows, and a line without end costs no more memory than that.
inline constexpr size_t kKeptLineBytes = 4096;

// Only regular files are replayed (and missing ones, whose opening reports them; a
// folder's opening is refused as well): a FIFO would block the window in the opening
// until some writer appears, and a device can deliver without end.
bool CanBeReplayed(plat::FileKind kind);
std::string NotReplayableMessage(const std::string& fileName, plat::FileKind kind);
