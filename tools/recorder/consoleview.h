// The recorder's view without a window: events and errors become lines on a stream
// (standard error), each with its date and time; the fields and the chart are not shown.
#pragma once

#include <ostream>
#include <string>

#include "live/recorderview.h"

class ConsoleView : public RecorderView {
 public:
  explicit ConsoleView(std::ostream& out) : out_(out) {}

  void ShowReceived(const std::string&) override {}
  void ShowXValue(const std::string&) override {}
  void ShowFrequency(const std::string&) override {}
  void ShowStartTime(const std::string&) override {}
  void ShowDate(const std::string&) override {}
  void ShowRecording(bool) override {}
  // The chart is drawn as in the window (the rules are the same) but never shown.
  ChartSize ChartArea() override { return {600, 300}; }
  void ChartReady(const chart::TBitmap&) override {}
  void Report(const std::string& text) override { Line(text); }
  void ProcessMessages() override {}
  void Note(const std::string& text) override { Line(text); }

  // One line: "dd.mm.yyyy hh:mm:ss text", line breaks in the text made blanks.
  void Line(const std::string& text);

 private:
  std::ostream& out_;
};
