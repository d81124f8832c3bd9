/*
 * Names a log's marks file, formats a mark and picks the values to mark by comparing each with the
 * last one marked.
 */
#include "live/timemarks.h"

#include <cstdio>
#include <cstdlib>

#include "platform/system.h"

std::string MarksNameFor(const std::string& logPath) {
  size_t dot = logPath.rfind('.');
  size_t sep = plat::sys::LastPathSeparator(logPath);
  // A dot in a folder name, as in "logs.d/run", starts no extension.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) dot = logPath.size();
  return logPath.substr(0, dot) + ".marks";
}

std::string MarkLine(int n, const plat::ClockReading& at) {
  const plat::LocalTime& t = at.local;
  // The sign is printed apart, since -30 / 60 is 0 and would lose the minus.
  const int offset = std::abs(at.utcOffsetMinutes);
  char text[64];
  std::snprintf(text, sizeof text, "%d %04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d\n", n, t.year,
                t.month, t.day, t.hour, t.minute, t.second, t.msec,
                at.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

bool MarkRule::Take(int n, const plat::ClockReading& at) {
  const int64_t utc = plat::UtcMsOf(at);
  bool due = !marked_ || forced_ || at.utcOffsetMinutes != offset_ ||
             at.monotonicMs - monotonicMs_ >= kEveryMs;
  if (!due) {
    // Three lines after the mark 3000 ms are expected; 3600 ms is 600 off, so due.
    const int64_t counted = utcMs_ + (n - n_) * 1000LL;
    due = std::llabs(utc - counted) >= kDriftMs && at.monotonicMs - monotonicMs_ >= kAtMostMs;
  }
  // Unmarked values change nothing here, so small drifts add up until one is due.
  if (!due) return false;
  marked_ = true;
  forced_ = false;
  n_ = n;
  utcMs_ = utc;
  monotonicMs_ = at.monotonicMs;
  offset_ = at.utcOffsetMinutes;
  return true;
}
