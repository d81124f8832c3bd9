// A log read as a replay takes it, without drawing: the start from the header line (or
// from the answer given for a log without one), then every five-character line as one
// value, one second after the one before. Other lines are reported through the dialogs
// seam with the replay's message and take no time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/datetime.h"
#include "replay/replayer.h"

namespace cli {

struct LogStart {
  plat::TDateTime date = 0;  // whole day
  plat::TDateTime time = 0;  // time of day
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Start(const LogStart& start) = 0;
  // The index-th value: its period in microseconds and its frequency as the replay
  // decodes it.
  virtual void Value(int64_t index, int32_t period, double frequency) = 0;
};

// Reads the whole file into the sink. The replay's errors end it where they arise: the
// file is no regular file or cannot be read, a header or start that is no date or time, a value
// that is no number, a period of 0; and whatever `asker` raises.
void ReadLog(const std::string& fileName, StartTimeAsker& asker, LogSink& sink);

// Times after a log's start as ISO 8601 text (2024-03-15T14:03:27); the date moves on at
// midnight. Whole seconds: a start's milliseconds are dropped.
class SecondClock {
 public:
  explicit SecondClock(const LogStart& start);
  // The time `seconds` (0 or more) after the start. The text lives until the next call.
  const char* At(int64_t seconds);

 private:
  void Format(int32_t secondOfDay);
  void Tick();

  plat::TDateTime startDate_;
  int64_t startSecond_ = 0;  // of the start's day
  int64_t dayOffset_ = 0;    // days after the start's day of the date below
  int year_ = 0, month_ = 0, day_ = 0;
  int64_t shown_ = -2;  // the seconds `text_` shows
  char text_[24] = "";
};

}  // namespace cli
