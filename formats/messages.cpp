/*
 * Words what a recording reports, as JSON put together by concatenation and as short text for
 * people. The functions share pieces: both status messages take their word from StatusText, and
 * EventMessage names the texts that EventFields makes. OffsetCache alone keeps state between
 * calls.
 */
#include "formats/messages.h"

#include <cmath>

#include "formats/json.h"
#include "platform/numtext.h"
#include "platform/sysinfo.h"

namespace formats {

std::string FrequencyMessage(plat::TDateTime when, int utcOffsetMinutes, const std::string& value,
                             double frequency) {
  // Numbers in JSON's own notation, whatever the user's decimal separator.
  const std::string hz = std::isfinite(frequency) ? plat::FixedDecimals(frequency, 3) : "null";
  int32_t period = 0;
  // Printed anew from the integer, so the text's own spelling does not reach the JSON.
  const std::string us = plat::TryStrToInt(value, period) ? std::to_string(period) : "null";
  return "{\"time\":\"" + plat::IsoLocalTime(when, utcOffsetMinutes) + "\",\"frequency_hz\":" + hz +
         ",\"period_us\":" + us + "}";
}

int OffsetCache::At(plat::TDateTime local) {
  // The time counts days, so 1440 turns it into minutes: 14:03:27 and 14:03:59 floor to the same
  // minute and share one lookup.
  double minute = std::floor(local * 1440.0);
  if (minute != minute_) {
    minute_ = minute;
    offset_ = plat::UtcOffsetMinutes(local);
  }
  return offset_;
}

const char* StatusText(RecordingStatus status) {
  switch (status) {
    case RecordingStatus::Recording:
      return "recording";
    case RecordingStatus::WaitingForDevice:
      return "waiting for device";
    // Leaves the switch for the shared return, so a value outside the enum also reads as stopped.
    case RecordingStatus::Stopped:
      break;
  }
  return "stopped";
}

std::string StatusMessage(RecordingStatus status, const std::string& why) {
  return why.empty() ? StatusText(status) : StatusText(status) + (": " + why);
}

std::string StatusJson(RecordingStatus status, const std::string& port, plat::TDateTime now,
                       const std::string& why) {
  const std::string word = StatusText(status);
  // While waiting, the port and the time are told and `why` is ignored.
  const std::string text = status == RecordingStatus::WaitingForDevice
                               ? "waiting for " + port + " since " + plat::TimeToStr(now)
                           : why.empty() ? word
                                         : word + ": " + why;
  return "{\"status\":" + JsonString(word) + ",\"since\":" + JsonString(plat::IsoLocalTime(now)) +
         ",\"text\":" + JsonString(text) + "}";
}

// `time` and `spanStart` go in unescaped, so they must hold nothing that JSON would escape. The
// assign and the appends reuse the room `out` already has.
void GridTimeMessage(std::string& out, const char* time, double deviation,
                     const std::string& spanStart) {
  out.assign("{\"time\":\"").append(time).append("\",\"deviation_s\":");
  out.append(plat::FixedDecimals(deviation, kSecondDecimals)).append(",\"span_start\":\"");
  out.append(spanStart).append("\"}");
}

// The order must match kEventFieldNames, since EventMessage pairs names and texts by index.
std::vector<std::string> EventFields(const analysis::FrequencyEvent& e, analysis::Zone& zone) {
  return {analysis::IsoTime(e.start, zone),
          e.drop ? "drop" : "rise",
          plat::FixedDecimals(e.startHz, kHzDecimals),
          plat::FixedDecimals(e.extremeHz, kHzDecimals),
          analysis::IsoTime(e.extremeAt, zone),
          plat::FixedDecimals(e.DeltaMhz(), kMhzDecimals),
          plat::FixedDecimals(e.maxRocof, kHzDecimals)};
}

std::string EventMessage(const analysis::FrequencyEvent& e, analysis::Zone& zone) {
  const std::vector<std::string> f = EventFields(e, zone);
  std::string json = "{";
  for (size_t i = 0; i < f.size(); ++i) {
    // These positions follow the order in EventFields: a field moved there must be moved here too,
    // or a figure gains quotes and a text loses them.
    const bool text = i == 0 || i == 1 || i == 4;  // the times and the direction
    json += std::string(i ? "," : "") + JsonString(kEventFieldNames[i]) + ":" +
            (text ? JsonString(f[i]) : f[i]);
  }
  return json + "}";
}

// Fewer decimals than in EventFields: this line is for reading.
std::string EventLine(const analysis::FrequencyEvent& e, analysis::Zone& zone) {
  using plat::FixedDecimals;
  return std::string("frequency event: ") + (e.drop ? "drop" : "rise") + " from " +
         FixedDecimals(e.startHz, 3) + " Hz to " + FixedDecimals(e.extremeHz, 3) + " Hz (" +
         FixedDecimals(e.DeltaMhz(), 1) + " mHz, at most " + FixedDecimals(e.maxRocof, 3) +
         " Hz/s) at " + analysis::IsoTime(e.start, zone);
}

}  // namespace formats
