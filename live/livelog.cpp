// The live log: one text file per recording and day, "NetzLog_yyyymmdd_hhmmss.txt" in
// the current directory, a header line with the start, then one accepted value a line.
#include <QLineEdit>

#include "app/tavrolin.h"
#include "platform/numtext.h"

std::string LogFileNameFor(const std::string& date, const std::string& time) {
  return "NetzLog_" + date.substr(6, 4) + date.substr(3, 2) + date.substr(0, 2) + "_" +
         time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2) + ".txt";
}

void TForm1::FileOpen() {
  // A log still open (a Start whose port failed to open) is ended first, so that none
  // of its buffered lines are lost.
  FileClose();
  std::string t = plat::TimeToStr(plat::Time());
  std::string d = plat::DateToStr(plat::Date());
  S.LogFileName = LogFileNameFor(d, t);
  S.StartDate = plat::Date();
  S.StartTime = plat::Time();
  EditStartZeit->setText(QString::fromStdString(plat::TimeToStr(plat::Time())));
  S.StartHour = plat::StrToInt(t.substr(0, 2));
  S.XOrigin = static_cast<double>(plat::Date() + S.StartHour / 24.0L);
  SetValues();
  EditDatum->setText(QString::fromStdString(plat::DateToStr(S.StartDate)));
  S.DataFile.Assign(S.LogFileName);
  S.DataFile.Rewrite();
  S.DataFile.WriteLine(plat::DateToStr(plat::Date()) + " " + plat::TimeToStr(plat::Time()));
  S.LogOpen = true;
  S.PenUp = true;
}

void TForm1::FileClose() {
  if (!S.LogOpen) return;
  S.DataFile.Flush();
  S.DataFile.Close();
  S.LogOpen = false;
}
