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
      [&](const char* b, const char* e, size_t length) {
        const std::string line(b, e);  // of a long line only its start
        if (++lineNo == 1) {
          if (length == line.size() && IsHeaderLine(line)) {
            sink.Start({plat::StrToDate(line.substr(0, 10)), plat::StrToTime(line.substr(11, 8))});
            started = true;
            return true;
          }
          ask();
        }
        if (length != 5) {
          plat::ShowMessage(LineErrorMessage(lineNo, line, length));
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

}  // namespace cli
