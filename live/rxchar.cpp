// Received characters: bytes from the port become lines; each measurement line is
// shown, gated, drawn and logged, and a new day starts a new log.
#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <vector>

#include "app/tavrolin.h"
#include "live/decode.h"
#include "live/deferredmessages.h"
#include "platform/arith.h"
#include "platform/numtext.h"

namespace {
constexpr size_t kMaxLine = 16;  // a longer line is emptied at its 17th character
}

void TForm1::Comm1RxChar(TObject*, int Count) {
  DeferredMessages::Holder hold(*LiveMessages);
  const int size = Comm1.ReadBufSize();
  std::vector<char> buffer(static_cast<size_t>(size), 0);
  bool drawn = false;
  // More than a buffer's worth waiting is read in turns, so reception never stalls.
  for (int remaining = Count; remaining > 0;) {
    int n;
    try {
      n = Comm1.Read(buffer.data(), std::min(remaining, size));
    } catch (const std::exception& e) {
      LiveMessages->Post(e.what());
      break;
    }
    if (n == -1) {
      LiveMessages->Post("Error reading incoming data...");
      break;
    }
    if (n == 0) break;
    for (int k = 0; k < n; ++k) drawn |= TakeReceivedByte(buffer[k]);
    remaining -= n;
  }
  // The window shows the chart once all lines of this call are drawn.
  if (drawn) CopyChartToImage();
  QApplication::processEvents();
}

bool TForm1::TakeReceivedByte(char c) {
  if (c == '\r') return false;
  if (c != '\n') {
    S.RxLine += c;
    if (S.RxLine.size() > kMaxLine) S.RxLine.clear();
    return false;
  }
  std::string line;
  line.swap(S.RxLine);
  if (line.size() != 5) return false;
  // An error in one line is reported and reception goes on with the next.
  try {
    return TakeMeasurementLine(line);
  } catch (const std::exception& e) {
    LiveMessages->Post(e.what());
    return false;
  }
}

bool TForm1::TakeMeasurementLine(const std::string& line) {
  plat::TDateTime today = plat::Date();
  if (today != S.LastDate) {
    FileClose();
    FileOpen();
  }
  S.LastDate = today;
  std::string value = plat::Trim(line);
  EditRxData->setText(QString::fromStdString(plat::TimeToStr(plat::Time()) + " " + value));
  plat::Extended date = plat::Date();
  plat::Extended now = date + plat::Time();
  S.XValue = static_cast<double>((now - S.XOrigin) * 24);
  EditXZeit->setText(QString::fromStdString(plat::FormatFixed(S.XValue, 8, 4)));
  S.Frequency = PeriodToFrequency(value);
  EditFrequenz->setText(QString::fromStdString(plat::FormatFixed(S.Frequency, 7, 3)));
  bool accepted = GateAndDraw(S, S.XValue);
  // The value counts as decoded even if the log cannot take it.
  S.PrevFrequency = S.Frequency;
  if (accepted) S.DataFile.WriteLine(value);
  return accepted;
}
