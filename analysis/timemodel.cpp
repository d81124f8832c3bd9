#include "analysis/timemodel.h"

#include <cstdlib>

#include "platform/sysinfo.h"

namespace analysis {

namespace {

constexpr int64_t kHour = 3600;

void Digits(char* at, int64_t value, int count) {
  for (int i = count - 1; i >= 0; --i, value /= 10) at[i] = char('0' + value % 10);
}

}  // namespace

// After Howard Hinnant's days_from_civil.
int64_t DaysFromCivil(const CivilDate& date) {
  // Years are counted from March, so a leap day falls at the end of its year. For 1970-01-01, y is
  // 1969, era 4, yoe 369 and doy 306, which makes doe 135080 and the result 0.
  const int64_t y = int64_t(date.year) - (date.month <= 2);
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t m = date.month;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + date.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = FloorDiv(days, 146097);
  const int64_t doe = days - era * 146097;
  // Takes out the leap days before dividing by 365: day 0 gives doe 135080, and (135080 - 92 + 3 -
  // 0) / 365 is 369.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return {int(yoe + era * 400 + (m <= 2)), int(m), int(d)};
}

// Within a day of any local time the zone changes its offset at most once, so the
// offsets a day before and a day after are all it can have there. A time both give an
// instant takes the earlier; a time neither gives (the hour skipped in spring) takes the
// offset before the change.
int64_t Zone::UtcOfLocal(int64_t localSeconds) {
  if (fixed_) return localSeconds - int64_t(*fixed_) * 60;
  const int before = Ask(localSeconds - kSecondsPerDay);
  const int after = Ask(localSeconds + kSecondsPerDay);
  std::optional<int64_t> first;
  for (const int offset : {before, after}) {
    const int64_t utc = localSeconds - int64_t(offset) * 60;
    if (Ask(utc) == offset && (!first || utc < *first)) first = utc;
  }
  return first ? *first : localSeconds - int64_t(before) * 60;
}

int Zone::Ask(int64_t utc) const {
  return fixed_ ? *fixed_ : plat::UtcOffsetMinutesAt(utc);
}

// Zones change their offset at most once within an hour: the offset an hour on tells
// whether the clocks change before then, and if so the change is found by halving.
int Zone::OffsetAt(int64_t utc) {
  // The span starts out empty (from 1 to 0), so the first call always asks.
  if (utc >= knownFrom_ && utc < knownTo_) return known_;
  known_ = Ask(utc);
  knownFrom_ = utc;
  if (fixed_) {
    knownFrom_ = INT64_MIN;
    knownTo_ = INT64_MAX;
    return known_;
  }
  int64_t lo = utc, hi = utc + kHour;  // offset at lo is known_; find the first second not
  if (Ask(hi) == known_) {
    knownTo_ = hi;
    return known_;
  }
  // The offset at lo stays known_ and the one at hi differs, so hi ends as the first second of the
  // new offset, after at most 12 halvings.
  while (hi - lo > 1) {
    const int64_t mid = lo + (hi - lo) / 2;
    (Ask(mid) == known_ ? lo : hi) = mid;
  }
  knownTo_ = hi;
  return known_;
}

std::optional<int> ParseUtcOffset(const std::string& text) {
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return std::nullopt;
  for (size_t i : {1, 2, 4, 5})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  const int hours = (text[1] - '0') * 10 + (text[2] - '0');
  const int minutes = (text[4] - '0') * 10 + (text[5] - '0');
  // "+18:00" passes with 1080 minutes; "+18:01" and "+05:75" do not.
  if (hours > 18 || minutes > 59 || hours * 60 + minutes > 18 * 60) return std::nullopt;
  const int offset = hours * 60 + minutes;
  return text[0] == '-' ? -offset : offset;
}

std::string IsoTime(int64_t utc, Zone& zone) {
  IsoClock clock(zone);
  return clock.At(utc);
}

const char* IsoClock::At(int64_t utc) {
  const int offset = zone_.OffsetAt(utc);
  const int64_t local = utc + int64_t(offset) * 60;
  const int64_t minute = FloorDiv(local, 60);
  // The offset is compared too: when clocks go back an hour, the same local minute returns with
  // another offset to show.
  if (minute != minute_ || offset != offset_) {
    minute_ = minute;
    offset_ = offset;
    const int64_t day = FloorDiv(local, kSecondsPerDay);
    const int64_t inDay = local - day * kSecondsPerDay;
    const CivilDate date = CivilFromDays(day);
    Digits(text_, date.year, 4);
    text_[4] = '-';
    Digits(text_ + 5, date.month, 2);
    text_[7] = '-';
    Digits(text_ + 8, date.day, 2);
    text_[10] = 'T';
    Digits(text_ + 11, inDay / 3600, 2);
    text_[13] = ':';
    Digits(text_ + 14, inDay / 60 % 60, 2);
    text_[16] = ':';
    text_[19] = offset < 0 ? '-' : '+';
    Digits(text_ + 20, std::abs(offset) / 60, 2);
    text_[22] = ':';
    Digits(text_ + 23, std::abs(offset) % 60, 2);
    text_[25] = '\0';
  }
  // Since minute was rounded down, this is 0 to 59 before 1970 as well.
  Digits(text_ + 17, local - minute * 60, 2);
  return text_;
}

}  // namespace analysis
