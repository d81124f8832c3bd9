// A recorder view that keeps what it was shown, and a port fed by the test: the live
// recorder and the replayer run against them without a window or a device.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "live/port.h"
#include "live/recorderview.h"

class FakeView : public RecorderView {
 public:
  std::string received, xValue, frequency, startTime, date;
  bool recording = false;
  ChartSize area{1100, 562};
  int chartsReady = 0;
  int messagePasses = 0;
  std::vector<std::string> reports;
  std::string status;
  std::vector<std::string> notes;
  std::function<void()> onProcessMessages;  // acts "while the user's input is handled"

  void ShowReceived(const std::string& t) override { received = t; }
  void ShowXValue(const std::string& t) override { xValue = t; }
  void ShowFrequency(const std::string& t) override { frequency = t; }
  void ShowStartTime(const std::string& t) override { startTime = t; }
  void ShowDate(const std::string& t) override { date = t; }
  void ShowRecording(bool on) override { recording = on; }
  ChartSize ChartArea() override { return area; }
  void ChartReady(const chart::TBitmap&) override { ++chartsReady; }
  void Report(const std::string& t) override { reports.push_back(t); }
  void ProcessMessages() override {
    ++messagePasses;
    if (onProcessMessages) onProcessMessages();
  }
  void ShowStatus(const std::string& t) override { status = t; }
  void Note(const std::string& t) override { notes.push_back(t); }
};

class FakePort : public Port {
 public:
  std::string waiting;        // bytes the device has sent and nobody has read
  std::string openError;      // Open raises this when not empty
  std::string failAfterOpen;  // Open opens the device, then raises this when not empty
  bool readFails = false;     // Read returns -1
  int bufSize = 4096;
  int opens = 0;
  // What the device name leads to: a real serial device at its name unless a test says
  // otherwise.
  DeviceSight sight{true, false, false, 0, 0, 188, 1, "/dev/ttyUSB0"};

  void Open(const std::string& name) override {
    if (!openError.empty()) throw std::runtime_error(openError);
    device = name;
    open = true;
    ++opens;
    if (!failAfterOpen.empty()) throw std::runtime_error(failAfterOpen);
  }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
  const std::string& DeviceName() const override { return device; }
  int Read(char* buffer, int count) override {
    if (readFails) return -1;
    int n = std::min<int>(count, static_cast<int>(waiting.size()));
    std::copy_n(waiting.begin(), n, buffer);
    waiting.erase(0, n);
    return n;
  }
  int ReadBufSize() const override { return bufSize; }
  DeviceSight Look(const std::string&) const override { return sight; }

 private:
  std::string device;
  bool open = false;
};
