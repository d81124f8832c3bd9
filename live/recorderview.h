// What a recorder shows: the window implements it with its fields and image control, a
// console recorder with status lines, tests with a fake that records every call. Texts
// come ready to show, formatted as the window's fields show them.
#pragma once

#include <string>

#include "chart/canvas.h"

struct ChartSize {
  int width = 0, height = 0;
};

class RecorderView {
 public:
  virtual ~RecorderView() = default;
  virtual void ShowReceived(const std::string& text) = 0;   // "hh:mm:ss value"
  virtual void ShowXValue(const std::string& text) = 0;     // hours, 4 decimals
  virtual void ShowFrequency(const std::string& text) = 0;  // Hz, 3 decimals
  virtual void ShowStartTime(const std::string& text) = 0;  // hh:mm:ss
  virtual void ShowDate(const std::string& text) = 0;       // dd.mm.yyyy
  virtual void ShowRecording(bool recording) = 0;           // the port is open (or not)
  // The size a new chart takes.
  virtual ChartSize ChartArea() = 0;
  // The chart holds new lines and can be shown.
  virtual void ChartReady(const chart::TBitmap& chart) = 0;
  // A message of live reception; reception must not wait for it to be read.
  virtual void Report(const std::string& text) = 0;
  // Lets the user's pending input act: at the end of each received-bytes call and
  // between the lines of a replay. Buttons may act on the recorder from in here.
  virtual void ProcessMessages() = 0;
  // What the user should know about the recording beyond its values, with the time it
  // began: a wait for the device, a device that came back, a log that cannot be
  // written; "" when there is nothing to say. Shown until the next status.
  virtual void ShowStatus(const std::string& /*text*/) {}
  // An event of the recording that nobody needs to answer (opened, lost, back, a new
  // log): a program without a window prints it as a line.
  virtual void Note(const std::string& /*text*/) {}
};
