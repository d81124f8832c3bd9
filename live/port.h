// The serial port as the live recorder uses it. CommPort (live/commport.h) is the
// serial component behind it; tests use a fake.
#pragma once

#include <string>

#include "live/devicename.h"

class Port {
 public:
  virtual ~Port() = default;
  // Opens the named device for reading; raises the port's error when it cannot.
  virtual void Open(const std::string& deviceName) = 0;
  virtual void Close() = 0;  // never raises
  virtual bool IsOpen() const = 0;
  virtual const std::string& DeviceName() const = 0;
  // Reads up to `count` waiting bytes; returns how many, -1 when reading failed.
  // Raises the port's error for a failure it reports by exception.
  virtual int Read(char* buffer, int count) = 0;
  virtual int ReadBufSize() const = 0;
  // What `deviceName` leads to now (live/devicename.h), at little cost: a recorder
  // waiting for its device looks every second and tries Open (which costs much more when
  // it fails) only when the name leads to the device again.
  virtual DeviceSight Look(const std::string& deviceName) const = 0;
};
