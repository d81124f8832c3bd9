// Live recording: bytes from the port become lines; each measurement line is shown,
// gated, drawn and logged; a change of date starts a new log and a fresh chart. The log
// is "NetzLog_yyyymmdd_hhmmss.txt" in the current directory: a header line with the
// start, then one accepted value a line.
#pragma once

#include <string>
#include <vector>

#include "live/port.h"
#include "live/recorderstate.h"
#include "live/recorderview.h"
#include "live/recordingobserver.h"
#include "platform/datetime.h"
#include "platform/textfile.h"

// "NetzLog_" + yyyymmdd + "_" + hhmmss + ".txt" from dd.mm.yyyy and hh:mm:ss.
std::string LogFileNameFor(const std::string& date, const std::string& time);

class LiveRecorder {
 public:
  LiveRecorder(RecorderState& s, RecorderView& view, Port& port);

  // Starts a new log, then opens the port. A log that cannot be created leaves the port
  // alone; a port that cannot be opened leaves the new log open until the next Start or
  // Stop. Errors propagate.
  void Start(const std::string& deviceName);
  // Closes the port, then the log.
  void Stop();
  bool Recording() const { return port_.IsOpen(); }
  // Observers are told of every accepted value and every change of status; they must
  // outlive the recorder or be removed first.
  void AddObserver(RecordingObserver* observer) { observers_.push_back(observer); }
  void RemoveObserver(RecordingObserver* observer);

  // The port has `count` bytes waiting: reads them in turns of the read buffer, takes
  // them, shows the chart once if anything was drawn, then lets pending input act.
  void RxChar(int count);
  // Takes received bytes; true when a value was drawn. Errors of single lines are
  // reported and reception goes on.
  bool TakeBytes(const char* bytes, int count);
  // The port reports that its device went away: stop as Stop does, so the log keeps
  // every accepted value, then say so once.
  void DeviceLost(const std::string& reason);

  // Ends an open log and starts a new one at the clock's present moment.
  void FileOpen();
  // Flushes and closes the log, if one is open.
  void FileClose();

  bool LogOpen() const { return logOpen_; }
  const std::string& LogFileName() const { return logFileName_; }
  plat::TDateTime XOrigin() const { return xOrigin_; }
  // The date of the previous complete line: the first line of another date starts a
  // new log.
  plat::TDateTime LastDate() const { return lastDate_; }
  void SetLastDate(plat::TDateTime date) { lastDate_ = date; }

 private:
  bool TakeReceivedByte(char c);
  bool TakeMeasurementLine(const std::string& line);
  void Tell(RecordingStatus status);

  RecorderState& s_;
  RecorderView& view_;
  Port& port_;
  std::string rxLine_;            // line being assembled from serial input
  std::vector<char> readBuffer_;  // what one read takes from the port
  plat::TDateTime lastDate_ = 0;  // date of the previous complete line
  plat::TDateTime xOrigin_ = 0;   // moment at X = 0 of the live chart
  plat::TextFile dataFile_;       // the live log
  std::string logFileName_;       // its name, without directory
  bool logOpen_ = false;
  std::vector<RecordingObserver*> observers_;
};
