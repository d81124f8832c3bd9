#include "tools/cli/logvalues.h"

#include "analysis/logread.h"
#include "live/decode.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/fileinfo.h"
#include "platform/numtext.h"
#include "platform/textfile.h"
#include "replay/logreplay.h"

namespace cli {

namespace {

constexpr int32_t kSecondsPerDay = 86400;

// The five digits of a period of 0 .. 99999.
std::string Digits5(int32_t period) {
  char text[6] = "00000";
  for (int i = 4; i >= 0; --i, period /= 10) text[i] = char('0' + period % 10);
  return text;
}

// A log holds a few hundred distinct periods: each is decoded once, by the window's own
// decode, and then found again by its value. Direct-mapped, so a miss simply decodes.
class DecodeCache {
 public:
  // The frequency of the value text and its period; the decode's errors as it raises them.
  double Decode(const std::string& valueText, int32_t& period) {
    period = 0;
    for (char c : valueText) {
      if (c < '0' || c > '9') {  // a sign, hex digits, or no number at all
        const double frequency = PeriodToFrequency(valueText);
        period = plat::StrToInt(valueText);
        return frequency;
      }
      period = period * 10 + (c - '0');
    }
    return OfPeriod(period);
  }
  // The same for the five digits of `period`.
  double OfPeriod(int32_t period) {
    Slot& slot = slots_[size_t(period) % kSlots];
    if (!slot.filled || slot.period != period)
      slot = {true, period, PeriodToFrequency(Digits5(period))};
    return slot.frequency;
  }

 private:
  static constexpr size_t kSlots = 1024;
  struct Slot {
    bool filled = false;
    int32_t period = 0;
    double frequency = 0;
  };
  Slot slots_[kSlots];
};

// Two digits, or four, written into `at`.
void Digits(char* at, int value, int count) {
  for (int i = count - 1; i >= 0; --i, value /= 10) at[i] = char('0' + value % 10);
}

}  // namespace

// The start comes from the header, or is asked for, in which case the first line is
// data, as a replay settles it.
void ReadLog(const std::string& fileName, StartTimeAsker& asker, LogSink& sink) {
  int32_t lineNo = 0;
  int64_t index = 0;
  bool started = false;
  DecodeCache decode;
  auto ask = [&] {
    std::string date, time;
    asker.AskStartTime(date, time);
    sink.Start({plat::StrToDate(date), plat::StrToTime(time)});
    started = true;
  };
  analysis::ScanLines(
      fileName,
      [&](const char* b, const char* e) {
        const std::string line(b, e);
        if (++lineNo == 1) {
          if (IsHeaderLine(line)) {
            sink.Start({plat::StrToDate(line.substr(0, 10)), plat::StrToTime(line.substr(11, 8))});
            started = true;
            return true;
          }
          ask();
        }
        if (line.size() != 5) {
          plat::ShowMessage(LineErrorMessage(lineNo, line));
          return true;
        }
        int32_t period;
        const double frequency = decode.Decode(line, period);  // raises the replay's errors
        sink.Value(index++, period, frequency);
        return true;
      },
      [&](int32_t period) {
        if (++lineNo == 1) ask();
        sink.Value(index++, period, decode.OfPeriod(period));  // 00000 raises as the replay
        return true;
      });
  if (!started) ask();  // an empty file: as a replay, asked all the same
}

SecondClock::SecondClock(const LogStart& start) : startDate_(start.date) {
  int h, m, s, ms;
  plat::DecodeTime(start.time, h, m, s, ms);
  startSecond_ = h * 3600 + m * 60 + s;
  plat::DecodeDate(startDate_, year_, month_, day_);
}

const char* SecondClock::At(int64_t seconds) {
  const int64_t total = startSecond_ + seconds;
  const int32_t secondOfDay = static_cast<int32_t>(total % kSecondsPerDay);
  if (seconds == shown_ + 1 && secondOfDay != 0) {
    Tick();  // the usual case: the next second of the same day
  } else {
    const int64_t day = total / kSecondsPerDay;
    if (day != dayOffset_) {  // the calendar is consulted once a day
      dayOffset_ = day;
      plat::DecodeDate(startDate_ + static_cast<double>(day), year_, month_, day_);
    }
    Format(secondOfDay);
  }
  shown_ = seconds;
  return text_;
}

// hh:mm:ss one second on, digit by digit; never past 23:59:59.
void SecondClock::Tick() {
  const struct {
    int at;
    char last;
  } digits[] = {{18, '9'}, {17, '5'}, {15, '9'}, {14, '5'}};
  for (const auto& d : digits) {
    if (text_[d.at] != d.last) {
      ++text_[d.at];
      return;
    }
    text_[d.at] = '0';
  }
  const int hour = (text_[11] - '0') * 10 + (text_[12] - '0') + 1;
  Digits(text_ + 11, hour, 2);
}

void SecondClock::Format(int32_t secondOfDay) {
  Digits(text_, year_, 4);
  text_[4] = '-';
  Digits(text_ + 5, month_, 2);
  text_[7] = '-';
  Digits(text_ + 8, day_, 2);
  text_[10] = 'T';
  Digits(text_ + 11, secondOfDay / 3600, 2);
  text_[13] = ':';
  Digits(text_ + 14, secondOfDay / 60 % 60, 2);
  text_[16] = ':';
  Digits(text_ + 17, secondOfDay % 60, 2);
  text_[19] = '\0';
}

}  // namespace cli
