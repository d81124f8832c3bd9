// The serial port as the live recorder uses it. CommPort (live/commport.h) is the
// serial component behind it; tests use a fake.
#pragma once

#include <string>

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
  // A cheap look whether `deviceName` is there to be opened: a recorder waiting for its
  // device tries Open (which costs much more when it fails) only then. True when it
  // cannot tell.
  virtual bool Present(const std::string& /*deviceName*/) const { return true; }
};
