// Log replay: StartZeitLesen opens the chosen file and settles the recording start;
// BildZeichnen draws every line of it onto a fresh chart, one second apart.
#include "replay/logreplay.h"

#include <QApplication>
#include <QLineEdit>

#include "app/tavrolin.h"
#include "live/decode.h"
#include "platform/dialogs.h"
#include "platform/numtext.h"
#include "replay/zeit_u.h"

bool IsHeaderLine(const std::string& t) {
  return t.size() == 19 && t[2] == '.' && t[5] == '.' && t[13] == ':' && t[16] == ':';
}

plat::Extended HoursOfDay(plat::TDateTime time) {
  int h, m, s, ms;
  plat::DecodeTime(time, h, m, s, ms);
  return h + (m * 60000.0L + s * 1000.0L + ms) / 3600000.0L;
}

int32_t ReplayStartHour(plat::TDateTime startTime, int32_t offsetHours) {
  return plat::TruncInt32(HoursOfDay(startTime) + offsetHours);
}

double ReplayX(plat::TDateTime startTime, int32_t startHour, int32_t i) {
  return static_cast<double>(HoursOfDay(startTime) - startHour + i / 3600.0L);
}

std::string LineErrorMessage(int32_t lineNo, const std::string& trimmed) {
  return "Error in line " + std::to_string(lineNo) + ": \n\r" + trimmed;
}

void TForm1::StartZeitLesen() {
  if (!S.ReplayReady) return;
  S.ReplayBusy = true;
  S.PassRunning = true;
  S.EndPass = false;
  S.ReplayFile.Assign(OpenDialog1.FileName);
  S.ReplayFile.Reset();
  S.LineNo = 0;
  std::string first = plat::Trim(S.ReplayFile.ReadLine());
  ++S.LineNo;
  if (IsHeaderLine(first)) {
    S.StartDate = plat::StrToDate(first.substr(0, 10));
    S.StartTime = plat::StrToTime(first.substr(11, 8));
    return;
  }
  S.ReplayFile.Reset();
  S.LineNo = 0;
  if (S.StartAsked) return;  // the answer given for this file holds
  plat::CurrentDialogs().ShowModal(*Form2);
  S.StartDate = plat::StrToDate(Form2->EditDatum->text().toStdString());
  S.StartTime = plat::StrToTime(Form2->EditStartZeit->text().toStdString());
  S.StartAsked = true;
}

void TForm1::BildZeichnen() {
  if (!S.ReplayReady) return;
  EditStartZeit->setText(QString::fromStdString(plat::TimeToStr(S.StartTime)));
  S.StartHour = ReplayStartHour(S.StartTime, S.OffsetHours);
  EditDatum->setText(QString::fromStdString(plat::DateToStr(S.StartHour / 24.0 + S.StartDate)));
  SetValues();
  int32_t i = 0;
  while (!S.ReplayFile.Eof()) {
    std::string line = plat::Trim(S.ReplayFile.ReadLine());
    ++S.LineNo;
    if (line.size() == 5) {
      S.XValue = ReplayX(S.StartTime, S.StartHour, i);
      DecodeAndPlot(S, line, S.XValue);
      ++i;
    } else {
      plat::ShowMessage(LineErrorMessage(S.LineNo, line));
    }
    QApplication::processEvents();
    if (S.EndPass) break;  // the window is closing and has released the chart
  }
  S.ReplayFile.Close();
  if (!S.EndPass) CopyChartToImage();
  S.ReplayBusy = false;
}

void TForm1::ReplayPass(const std::function<void()>& between) {
  try {
    StartZeitLesen();
    if (between) between();
    BildZeichnen();
  } catch (...) {
    // An error ends the pass where it arises; ReplayBusy stays set, the file is closed.
    S.PassRunning = false;
    try {
      if (S.ReplayFile.IsOpen()) S.ReplayFile.Close();
    } catch (...) {  // a file that was only read: closing it cannot lose anything
    }
    throw;
  }
  S.PassRunning = false;
}
