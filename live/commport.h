// The serial component as the live recorder's port: the line the measuring device
// speaks (4800 baud, 8 data bits, no parity, one stop bit) and its events.
#pragma once

#include <functional>
#include <string>

#include "live/port.h"
#include "serial/commint.h"

class CommPort : public Port {
 public:
  // Sets `comm` up for the device: the rate, every event monitored. The component is
  // the window's own (it may be shown or stored with it), so it is only borrowed.
  explicit CommPort(TComm& comm);

  void Open(const std::string& deviceName) override;
  void Close() override { comm_.Close(); }
  bool IsOpen() const override { return comm_.Enabled(); }
  const std::string& DeviceName() const override { return comm_.DeviceName(); }
  int Read(char* buffer, int count) override { return comm_.Read(buffer, count); }
  int ReadBufSize() const override { return comm_.ReadBufSize(); }
  DeviceSight Look(const std::string& deviceName) const override {
    return LookAtDevice(deviceName);
  }

 private:
  TComm& comm_;
};
