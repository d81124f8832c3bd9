/*
 * Turns query text from a request into checked values, and recorder state, a day's values and
 * events into JSON, CSV and metrics text. On the way in, a query is split and unescaped, and date
 * or time text becomes a civil date or UTC seconds; bad input comes back as an error text or an
 * empty optional. On the way out, functions append to one string and return it, and pieces that
 * are JSON already are pasted in unchanged. Nothing is kept between calls, so a result depends on
 * the arguments and, for CSV and events, on the system time zone.
 */
#include "tools/web/api.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "formats/json.h"
#include "formats/messages.h"
#include "platform/numtext.h"

namespace web {

namespace {

// Callers ask for at most four digits, so the int cannot overflow. When the text is too short,
// `value` is left untouched; after a bad character it holds a partial number, so read it only
// after true.
bool Digits(const std::string& s, size_t from, size_t count, int& value) {
  if (from + count > s.size()) return false;
  value = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Decoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%') {
      // Both hex digits must lie inside the text: "%41" gives 4 * 16 + 1 = 65, "A", while "%4" at
      // the end is refused.
      if (i + 2 >= text.size() + 0 || HexDigit(text[i + 1]) < 0 || HexDigit(text[i + 2]) < 0)
        return std::nullopt;
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The shortest text that reads back as the same double.
std::string Exact(double v) {
  char text[64];
  auto end = std::to_chars(text, text + sizeof text, v);
  return std::string(text, end.ptr);
}

// `v` must fit in 64 characters when written out in full; a present-day time in seconds with three
// decimals takes 14.
std::string Fixed(double v, int decimals) {
  char text[64];
  auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
  return std::string(text, end.ptr);
}

// A JSON object's inside, without its braces.
std::string Inside(const std::string& json) {
  // Cuts the first and last character unseen, so the text must begin and end exactly with its
  // braces, without a trailing newline.
  return json.size() >= 2 ? json.substr(1, json.size() - 2) : "";
}

struct Metric {
  const char* name;
  const char* type;
  const char* help;
};

void Family(std::string& out, const Metric& m) {
  out +=
      std::string("# HELP ") + m.name + " " + m.help + "\n# TYPE " + m.name + " " + m.type + "\n";
}

// `labels` comes ready as name="value" and is not escaped here. Samples of one name follow a
// single Family call for it.
void Sample(std::string& out, const char* name, const std::string& labels,
            const std::string& value) {
  out += name;
  if (!labels.empty()) out += "{" + labels + "}";
  out += " " + value + "\n";
}

}  // namespace

// On an error the pairs read so far stay in `values`, so a caller must look at `error` before
// using them.
Query ParseQuery(const std::string& text, const std::vector<std::string>& allowed) {
  Query q;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('&', from);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(from, end - from);
    from = end + 1;
    // Tolerates "a=1&&b=2" and a trailing "&".
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    // Unescaping comes after the split, so an escaped "&" or "=" (%26, %3D) stays part of its name
    // or value. A pair without "=" is a name with an empty value.
    const std::optional<std::string> name = Decoded(pair.substr(0, eq));
    const std::optional<std::string> value =
        Decoded(eq == std::string::npos ? "" : pair.substr(eq + 1));
    if (!name || !value) {
      q.error = "a broken %-escape in the query";
      return q;
    }
    bool known = false;
    for (const std::string& a : allowed) known = known || a == *name;
    if (!known) {
      std::string names;
      for (const std::string& a : allowed) names += (names.empty() ? "" : ", ") + a;
      q.error = "unknown parameter \"" + *name + "\"" +
                (allowed.empty() ? ": this address takes none" : "; it takes " + names);
      return q;
    }
    // Names are compared unescaped, so "a=1&%61=2" counts as the same parameter twice.
    if (!q.values.emplace(*name, *value).second) {
      q.error = "parameter \"" + *name + "\" given twice";
      return q;
    }
  }
  return q;
}

std::optional<analysis::CivilDate> ParseDate(const std::string& text) {
  analysis::CivilDate d;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !Digits(text, 0, 4, d.year) ||
      !Digits(text, 5, 2, d.month) || !Digits(text, 8, 2, d.day))
    return std::nullopt;
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.year < 1970) return std::nullopt;
  // A day past the month's end rolls into a later month on the way to a day count and back. Two
  // digits allow at most 99, too few to come round to the same month a year later, so the year
  // needs no comparison.
  const analysis::CivilDate back = analysis::CivilFromDays(analysis::DaysFromCivil(d));
  if (back.day != d.day || back.month != d.month) return std::nullopt;  // 31 April
  return d;
}

std::string DateText(const analysis::CivilDate& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

std::optional<int64_t> ParseInstant(const std::string& text, analysis::Zone& zone) {
  const std::optional<analysis::CivilDate> date = ParseDate(text.substr(0, 10));
  // Left unset, because the chain of || below reads them only after each Digits call has
  // succeeded.
  int h, m, s;
  if (!date || text.size() < 19 || text[10] != 'T' || text[13] != ':' || text[16] != ':' ||
      !Digits(text, 11, 2, h) || !Digits(text, 14, 2, m) || !Digits(text, 17, 2, s) || h > 23 ||
      m > 59 || s > 59)
    return std::nullopt;
  size_t at = 19;
  int ms;
  if (at < text.size() && text[at] == '.') {
    // A fraction must have at least three digits; they are checked but not added, as the result is
    // in whole seconds.
    if (!Digits(text, at + 1, 3, ms)) return std::nullopt;
    at += 4;
  }
  const int64_t local = analysis::DaysFromCivil(*date) * analysis::kSecondsPerDay +
                        int64_t(h) * 3600 + int64_t(m) * 60 + s;
  const std::string zoneText = text.substr(at);
  // Without a zone the time is local to `zone`; with "Z" it is UTC already.
  if (zoneText.empty()) return zone.UtcOfLocal(local);
  if (zoneText == "Z") return local;
  std::string offset = zoneText;
  if (offset[0] == ' ') offset[0] = '+';  // a "+" the query decoded as a space
  const std::optional<int> minutes = analysis::ParseUtcOffset(offset);
  // The length check admits only the six-character form, such as "+02:00".
  if (!minutes || offset.size() != 6) return std::nullopt;
  // Local time is ahead of UTC by the offset: 12:00 at 120 minutes loses 7200 s and becomes 10:00.
  return local - int64_t(*minutes) * 60;
}

std::string NowJson(const Feed::Snapshot& now) {
  std::string out = "{";
  // The members of the frequency object are spliced into the outer one; before the first value the
  // keys are still written, as null.
  out += now.frequency.empty() ? "\"time\":null,\"frequency_hz\":null,\"period_us\":null"
                               : Inside(now.frequency);
  out += ",\"state\":" + JsonField(now.status, "status");
  out += ",\"state_since\":" + JsonField(now.status, "since");
  out += ",\"state_text\":" + JsonField(now.status, "text");
  out += std::string(",\"device_present\":") +
         (now.state == RecordingStatus::Recording ? "true" : "false");
  out += ",\"grid_time\":" + (now.gridtime.empty() ? std::string("null") : now.gridtime);
  out += ",\"last_event\":" + (now.events.empty() ? std::string("null") : now.events.back());
  out += ",\"note\":" + (now.note.empty() ? std::string("null") : now.note);
  return out + "}\n";
}

std::string MetricsText(const Feed::Snapshot& now, std::optional<bool> synchronised) {
  std::string out;
  if (!now.frequency.empty()) {
    Family(out, {"tavrolin_frequency_hz", "gauge", "The newest value, in Hz."});
    Sample(out, "tavrolin_frequency_hz", "", Exact(now.hz));
    Family(out, {"tavrolin_last_value_timestamp_seconds", "gauge",
                 "When the newest value's line was received, in seconds since 1970 (UTC)."});
    constexpr double kUnixEpoch = 25569;  // 1970-01-01 as a date-time
    // `when` counts days in local time and `offset` is in minutes: 25570.5 with offset 60 gives
    // 1.5 * 86400 - 3600 = 126000.
    const double unix = (now.when - kUnixEpoch) * 86400.0 - now.offset * 60.0;
    Sample(out, "tavrolin_last_value_timestamp_seconds", "", Fixed(unix, 3));
  }
  const double deviation = JsonNumber(now.gridtime, "deviation_s");
  // A deviation that is not a finite number leaves the metric out instead of reporting a false
  // zero.
  if (std::isfinite(deviation)) {
    Family(out, {"tavrolin_grid_time_deviation_seconds", "gauge",
                 "Grid time minus true time since the span began (after the newest value)."});
    Sample(out, "tavrolin_grid_time_deviation_seconds", "", Exact(deviation));
  }
  const Feed::Counts& c = now.counts;
  Family(out, {"tavrolin_values_logged_total", "counter", "Values written to the log."});
  Sample(out, "tavrolin_values_logged_total", "", std::to_string(c.logged));
  Family(out, {"tavrolin_values_lost_total", "counter",
               "Lines that gave no value in the log, by reason: the log could not take it, "
               "the line is no period, or the gate (too far from the value before)."});
  Sample(out, "tavrolin_values_lost_total", "reason=\"log\"", std::to_string(c.notLogged));
  Sample(out, "tavrolin_values_lost_total", "reason=\"unreadable\"", std::to_string(c.unreadable));
  Sample(out, "tavrolin_values_lost_total", "reason=\"gate\"", std::to_string(c.gated));
  Family(out, {"tavrolin_events_total", "counter", "Frequency events found, by direction."});
  Sample(out, "tavrolin_events_total", "direction=\"drop\"", std::to_string(c.drops));
  Sample(out, "tavrolin_events_total", "direction=\"rise\"", std::to_string(c.rises));
  Family(out,
         {"tavrolin_recorder_state", "gauge", "1 for the recorder's state, 0 for the others."});
  // Each state listed gets a sample, 1 or 0; a new state must be added here to show up.
  const RecordingStatus states[] = {RecordingStatus::Recording, RecordingStatus::WaitingForDevice,
                                    RecordingStatus::Stopped};
  for (RecordingStatus s : states)
    Sample(out, "tavrolin_recorder_state", "state=\"" + std::string(formats::StatusText(s)) + "\"",
           now.state == s ? "1" : "0");
  Family(out, {"tavrolin_device_present", "gauge", "1 while the device is there and recorded."});
  Sample(out, "tavrolin_device_present", "", now.state == RecordingStatus::Recording ? "1" : "0");
  // Unknown is not the same as false: without an answer the metric is left out.
  if (synchronised) {
    Family(out, {"tavrolin_clock_synchronised", "gauge",
                 "1 when the system says its clock is synchronised, else 0."});
    Sample(out, "tavrolin_clock_synchronised", "", *synchronised ? "1" : "0");
  }
  return out;
}

namespace {

// Binary search, so `values` must be sorted by second. With seconds 10, 20 and 30, `from` 21 finds
// 30, and 31 gives the end pointer, which makes the callers' loops empty.
const DayValue* FirstFrom(const DayFigures& day, int64_t from) {
  return std::lower_bound(day.values.data(), day.values.data() + day.values.size(), from,
                          [](const DayValue& v, int64_t s) { return v.second < s; });
}

}  // namespace

std::string DayJson(const DayFigures& day, int64_t from) {
  std::string out = "{\"date\":\"" + DateText(day.date) + "\",\"values\":[";
  out.reserve(out.size() + day.values.size() * 28);
  char text[32];
  const DayValue* end = day.values.data() + day.values.size();
  for (const DayValue* p = FirstFrom(day, from); p < end; ++p) {
    const DayValue& v = *p;
    // Only the first value follows the opening "["; later ones follow a "]" and need a comma.
    if (out.back() != '[') out += ',';
    out += '[';
    out.append(text, std::to_chars(text, text + sizeof text, v.second).ptr);
    out += ',';
    out.append(text, std::to_chars(text, text + sizeof text, v.hz).ptr);
    out += ',';
    out.append(text, std::to_chars(text, text + sizeof text, v.period).ptr);
    out += ']';
  }
  out += "],\"failures\":[";
  for (size_t i = 0; i < day.failures.size(); ++i)
    out += (i ? "," : "") + formats::JsonString(day.failures[i]);
  return out + "]}\n";
}

std::string DayCsv(const DayFigures& day, int64_t from) {
  analysis::Zone zone = analysis::Zone::System();
  analysis::IsoClock clock(zone);
  std::string out = "time,period_us,frequency_hz\n";
  // An estimate per row that saves regrowing; a longer text still fits.
  out.reserve(day.values.size() * 46);
  char text[16];
  const DayValue* end = day.values.data() + day.values.size();
  for (const DayValue* p = FirstFrom(day, from); p < end; ++p) {
    const DayValue& v = *p;
    // Appended by length, so the clock's text needs no terminator.
    out.append(clock.At(v.second), analysis::IsoClock::kLength);
    out += ',';
    // Period comes before frequency here, the reverse of the order in DayJson.
    out.append(text, std::to_chars(text, text + sizeof text, v.period).ptr);
    out += ',';
    out += plat::ExactNumber(v.hz);
    out += '\n';
  }
  return out;
}

// One zone serves the whole list; no events give an empty array.
std::string EventsJson(const std::vector<analysis::FrequencyEvent>& events) {
  analysis::Zone zone = analysis::Zone::System();
  std::string out = "{\"events\":[";
  for (size_t i = 0; i < events.size(); ++i)
    out += (i ? "," : "") + formats::EventMessage(events[i], zone);
  return out + "]}\n";
}

}  // namespace web
