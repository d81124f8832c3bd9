// The messages a recording is passed on with, the same wherever they are sent: each
// accepted value, the recorder's state, the grid time and each frequency event (MQTT, the
// web page, the status line), and the event's fields as tavrolin-tool's events command
// prints them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/events.h"
#include "analysis/timemodel.h"
#include "live/recordingobserver.h"
#include "platform/datetime.h"

namespace formats {

// The figures' decimals: Hz and seconds to the microunit, an event's change in mHz.
inline constexpr int kHzDecimals = 6, kSecondDecimals = 6, kMhzDecimals = 3;

// {"time":"2024-03-15T14:03:27.250+01:00","frequency_hz":49.988,"period_us":20005}: the
// moment the line ended in local time with its offset from UTC (minutes), Hz to three
// decimals, the value text as the integer it is (null when it is none).
std::string FrequencyMessage(plat::TDateTime when, int utcOffsetMinutes, const std::string& value,
                             double frequency);

// The local zone's offset at a moment, asked of the system once a local minute: the
// zone's rules change the offset only at the start of a minute.
class OffsetCache {
 public:
  int At(plat::TDateTime local);

 private:
  double minute_ = -1;
  int offset_ = 0;
};

// "recording", "waiting for device", "stopped".
const char* StatusText(RecordingStatus status);
// The status as published: its text, and why when the recording ended by itself
// ("stopped: the other end of /dev/pts/4 closed; ...").
std::string StatusMessage(RecordingStatus status, const std::string& why);
// The state once the recorder is gone, as said at its end or by the broker for it.
inline constexpr char kOfflineText[] = "offline";
// The web page's state: {"status":"waiting for device","since":"2024-03-15T14:03:27.250+01:00",
// "text":"waiting for /dev/ttyUSB0 since 14:03:27"}, the status word, the moment it
// began and the page's text; `port` is the device the recorder reads; `why` the recording
// ended by itself, after "stopped: ".
std::string StatusJson(RecordingStatus status, const std::string& port, plat::TDateTime now,
                       const std::string& why = "");

// {"time":…,"deviation_s":…,"span_start":…}: a value's moment, the grid time deviation
// after it and its span's first moment, written into `out` (whose room is kept).
void GridTimeMessage(std::string& out, const char* time, double deviation,
                     const std::string& spanStart);

// The event's fields, as the events command's columns and the event message's names.
inline constexpr std::array<const char*, 7> kEventFieldNames = {
    "start", "direction", "f_start_hz", "extreme_hz", "extreme_at", "delta_mhz", "max_rocof_hz_s"};
// Their texts: the times in `zone`, "drop" or "rise", the figures with their decimals.
std::vector<std::string> EventFields(const analysis::FrequencyEvent& e, analysis::Zone& zone);
// {"start":…,"direction":…,"f_start_hz":…,…}: the fields, the times and the direction as
// strings, the figures as numbers.
std::string EventMessage(const analysis::FrequencyEvent& e, analysis::Zone& zone);
// "frequency event: drop from 50.012 Hz to 49.851 Hz (-161.0 mHz, at most 0.070 Hz/s) at
// 2024-03-15T14:03:27+01:00".
std::string EventLine(const analysis::FrequencyEvent& e, analysis::Zone& zone);

}  // namespace formats
