/*
 * Draws a chosen log file onto the chart in passes. Each pass opens the file and settles the start
 * time, then lets the caller adjust values, then plots to the end of the file. Both halves share
 * one open file and its line counter, so their order is fixed. Input handled between lines can
 * call back in here, so flags turn a nested redraw into a later pass.
 */
#include "replay/replayer.h"

#include "live/decode.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/fileinfo.h"
#include "platform/numtext.h"
#include "replay/logreplay.h"

Replayer::Replayer(RecorderState& s, RecorderView& view, StartTimeAsker& asker)
    : s_(s), view_(view), asker_(asker) {}

void Replayer::Choose(const std::string& fileName) {
  fileName_ = fileName;
  lineNo_ = 0;
  ready_ = true;
  s_.PenUp = true;
  startAsked_ = false;
}

void Replayer::Redraw() {
  s_.PenUp = true;
  if (passRunning_)
    redrawWanted_ = true;  // the running pass took the old values: one more follows it
  else if (!busy_)
    Pass();
}

void Replayer::StartZeitLesen() {
  if (!ready_) return;
  busy_ = true;
  passRunning_ = true;
  endPass_ = false;
  plat::FileKind kind = plat::KindOfFile(fileName_);
  if (!CanBeReplayed(kind)) throw plat::Exception(NotReplayableMessage(fileName_, kind));
  file_.Assign(fileName_);
  file_.Reset();
  lineNo_ = 0;
  plat::LineStart line(kKeptLineBytes);
  file_.ReadLine(line);
  const std::string first = line.Text();
  ++lineNo_;
  if (IsHeaderLine(first)) {
    s_.StartDate = plat::StrToDate(first.substr(0, 10));
    // In "01.02.2024 13:05:00" the date fills indexes 0 to 9 and the time 11 to 18.
    s_.StartTime = plat::StrToTime(first.substr(11, 8));
    return;
  }
  // The line just read may be a measurement, so reading restarts and drawing gets it too.
  file_.Reset();
  lineNo_ = 0;
  if (startAsked_) return;  // the answer given for this file holds
  std::string date, time;
  asker_.AskStartTime(date, time);
  s_.StartDate = plat::StrToDate(date);
  s_.StartTime = plat::StrToTime(time);
  startAsked_ = true;
}

void Replayer::BildZeichnen() {
  if (!ready_) return;
  view_.ShowStartTime(plat::TimeToStr(s_.StartTime));
  s_.StartHour = ReplayStartHour(s_.StartTime, offsetHours_);
  // The start hour may leave the day: 23:30 with offset 2 gives 25, and 25 / 24 moves the date one
  // day on.
  view_.ShowDate(plat::DateToStr(s_.StartHour / 24.0 + s_.StartDate));
  ChartSize area = view_.ChartArea();
  NewChart(s_, area.width, area.height);
  const ReplayXAxis axis(s_.StartTime, s_.StartHour);
  int32_t i = 0;
  plat::LineStart line(kKeptLineBytes);  // a line without end costs no more than that
  while (!file_.Eof()) {
    file_.ReadLine(line);
    ++lineNo_;
    if (line.Length() == 5) {
      s_.XValue = axis.X(i);
      DecodeAndPlot(s_, line.Text(), s_.XValue);
      // Only decoded lines advance the time; a reported line leaves no gap.
      ++i;
    } else {
      plat::ShowMessage(LineErrorMessage(lineNo_, line.Text(), line.Length()));
    }
    view_.ProcessMessages();
    if (endPass_) break;  // the window is closing and has released the chart
  }
  file_.Close();
  if (!endPass_ && s_.ChartBmp) view_.ChartReady(*s_.ChartBmp);
  busy_ = false;
}

void Replayer::Pass(const std::function<void()>& between) {
  do {
    // Cleared before the pass, so that a request arriving during it survives to the loop's test.
    redrawWanted_ = false;
    OnePass(between);
  } while (redrawWanted_ && !endPass_);
}

void Replayer::OnePass(const std::function<void()>& between) {
  try {
    StartZeitLesen();
    if (between) between();
    BildZeichnen();
  } catch (...) {
    passRunning_ = false;
    try {
      if (file_.IsOpen()) file_.Close();
    } catch (...) {  // a file that was only read: closing it cannot lose anything
    }
    throw;
  }
  passRunning_ = false;
}
