// The recorder's view with what is to be said of its clock added to every status: "log
// not written since ...; clock not synchronised". Everything else passes through.
#pragma once

#include <string>

#include "live/recorderview.h"

class StatusLine : public RecorderView {
 public:
  explicit StatusLine(RecorderView& view) : view_(view) {}

  // "" when there is nothing to add; the status is shown again with it.
  void SetClockNote(const std::string& note) {
    if (note == clockNote_) return;
    clockNote_ = note;
    Show();
  }

  void ShowStatus(const std::string& text) override {
    status_ = text;
    Show();
  }
  void ShowReceived(const std::string& t) override { view_.ShowReceived(t); }
  void ShowXValue(const std::string& t) override { view_.ShowXValue(t); }
  void ShowFrequency(const std::string& t) override { view_.ShowFrequency(t); }
  void ShowStartTime(const std::string& t) override { view_.ShowStartTime(t); }
  void ShowDate(const std::string& t) override { view_.ShowDate(t); }
  void ShowRecording(bool on) override { view_.ShowRecording(on); }
  ChartSize ChartArea() override { return view_.ChartArea(); }
  void ChartReady(const chart::TBitmap& chart) override { view_.ChartReady(chart); }
  void Report(const std::string& t) override { view_.Report(t); }
  void ProcessMessages() override { view_.ProcessMessages(); }
  void Note(const std::string& t) override { view_.Note(t); }

 private:
  void Show() {
    if (clockNote_.empty())
      view_.ShowStatus(status_);
    else
      view_.ShowStatus(status_.empty() ? clockNote_ : status_ + "; " + clockNote_);
  }

  RecorderView& view_;
  std::string status_, clockNote_;
};
