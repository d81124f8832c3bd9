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

}  // namespace cli
