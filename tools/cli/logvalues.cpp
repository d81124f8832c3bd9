#include "tools/cli/logvalues.h"

#include "live/decode.h"
#include "platform/dialogs.h"
#include "platform/numtext.h"
#include "platform/textfile.h"
#include "replay/logreplay.h"

namespace cli {

namespace {

constexpr int32_t kSecondsPerDay = 86400;

// The start as a replay settles it: from the header, or asked for, in which case the
// first line is read again as data. `lineNo` counts the lines read for it.
LogStart ReadStart(plat::TextFile& file, StartTimeAsker& asker, int32_t& lineNo) {
  const std::string first = plat::Trim(file.ReadLine());
  lineNo = 1;
  if (IsHeaderLine(first))
    return {plat::StrToDate(first.substr(0, 10)), plat::StrToTime(first.substr(11, 8))};
  file.Reset();
  lineNo = 0;
  std::string date, time;
  asker.AskStartTime(date, time);
  return {plat::StrToDate(date), plat::StrToTime(time)};
}

// Two digits, or four, written into `at`.
void Digits(char* at, int value, int count) {
  for (int i = count - 1; i >= 0; --i, value /= 10) at[i] = char('0' + value % 10);
}

}  // namespace

void ReadLog(const std::string& fileName, StartTimeAsker& asker, LogSink& sink) {
  plat::TextFile file(64 * 1024);
  file.Assign(fileName);
  file.Reset();
  int32_t lineNo = 0;
  sink.Start(ReadStart(file, asker, lineNo));
  int64_t index = 0;
  while (!file.Eof()) {
    const std::string line = plat::Trim(file.ReadLine());
    ++lineNo;
    if (line.size() != 5) {
      plat::ShowMessage(LineErrorMessage(lineNo, line));
      continue;
    }
    const double frequency = PeriodToFrequency(line);  // raises the replay's errors
    sink.Value(index++, plat::StrToInt(line), frequency);
  }
  file.Close();
}

SecondClock::SecondClock(const LogStart& start) : startDate_(start.date) {
  int h, m, s, ms;
  plat::DecodeTime(start.time, h, m, s, ms);
  startSecond_ = h * 3600 + m * 60 + s;
  plat::DecodeDate(startDate_, year_, month_, day_);
}

const char* SecondClock::At(int64_t seconds) {
  const int64_t total = startSecond_ + seconds;
  const int64_t day = total / kSecondsPerDay;
  if (day != dayOffset_) {  // only at midnight: the calendar is consulted once a day
    dayOffset_ = day;
    plat::DecodeDate(startDate_ + static_cast<double>(day), year_, month_, day_);
  }
  Format(static_cast<int32_t>(total % kSecondsPerDay));
  return text_;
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
