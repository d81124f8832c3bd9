// Live recording: bytes from the port become lines; each measurement line is shown,
// gated, drawn and logged; a change of date starts a new log and a fresh chart. The log
// is "NetzLog_yyyymmdd_hhmmss.txt" (or "..._2.txt" and on, when a log of that second is
// there already) in the log folder: a header line with the start, then one accepted
// value a line. A log that ends holding no value is removed.
//
// Unattended recording: a device that goes away leaves the recording armed; Tick, which
// the program calls about once a second (a timer, a loop, a test), looks at the device
// name and, once it leads to the device again (live/devicename.h) and opens, recording
// goes on in a new log whose header carries that moment. A pseudo-terminal named by its
// number never comes back: its loss ends the recording. The log reaches the system at
// every Tick and the disk at least once a minute (live/livelog.h); a failing disk costs
// whole values, counted and reported. The recorder itself never sleeps and owns no
// thread.
//
// Its clock (live/clockwatch.h): each line's instant goes to the log's time marks; a
// step of the wall clock is said once and marks the next value; a step across midnight
// or back before the log's start begins a new log, as midnight does. While the system
// says the clock is not synchronised, the status says so.
#pragma once

#include <string>
#include <vector>

#include "live/clockwatch.h"
#include "live/livelog.h"
#include "live/port.h"
#include "live/recorderstate.h"
#include "live/recorderview.h"
#include "live/recordingobserver.h"
#include "live/statusline.h"
#include "platform/datetime.h"

// "NetzLog_" + yyyymmdd + "_" + hhmmss + ".txt" from dd.mm.yyyy and hh:mm:ss.
std::string LogFileNameFor(const std::string& date, const std::string& time);

class LiveRecorder {
 public:
  LiveRecorder(RecorderState& s, RecorderView& view, Port& port);

  // Where the logs go: `folder`, or "" for the current folder. It is made whole when the
  // next log begins and kept until the next Start, so that a change of the current
  // folder moves no log.
  void SetLogFolder(const std::string& folder);

  // Starts a new log, then opens the port. A log that cannot be created leaves the port
  // alone; a port that cannot be opened is closed and the new log removed. Errors
  // propagate.
  void Start(const std::string& deviceName);
  // Closes the port, then the log; ends a wait for the device.
  void Stop();
  // Recording or waiting for the device (Stop ends either).
  bool Recording() const { return armed_ || port_.IsOpen(); }
  bool WaitingForDevice() const { return waiting_; }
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
  // The port reports that its device went away: the port and the log are closed (the
  // log keeps every accepted value) and the recording waits for the device, or ends
  // with the reason shown when the device cannot come back.
  void DeviceLost(const std::string& reason);
  // About once a second (kTickMs): tries a lost device again, lets the log reach the
  // system and the disk, tries a failing log again. Never raises.
  void Tick();
  static constexpr int kTickMs = 1000;

  // Ends an open log and starts a new one at the clock's present moment, with a fresh
  // chart. Raises when the log cannot be created.
  void FileOpen();
  // Writes, syncs and closes the log, if one is open; never raises (a log that cannot
  // be written is ended on its last whole line).
  void FileClose();

  bool LogOpen() const { return log_.IsOpen(); }
  // The current (or last) log's name, without its folder; LogPath() with it.
  const std::string& LogFileName() const { return logFileName_; }
  const std::string& LogPath() const { return log_.Name(); }
  plat::TDateTime XOrigin() const { return xOrigin_; }
  // The date of the previous complete line: the first line of another date starts a
  // new log.
  plat::TDateTime LastDate() const { return lastDate_; }
  void SetLastDate(plat::TDateTime date) { lastDate_ = date; }

 private:
  bool TakeReceivedByte(char c);
  bool TakeMeasurementLine(const std::string& line);
  void ClockStepped(int64_t step, plat::TDateTime local);
  void LookAtClockSync();
  void TellClock(const std::string& text);
  void Refused(RefusedLine why);
  void Tell(RecordingStatus status);
  void End(const std::string& why);
  void OpenLogFile();
  void ContinueLog();
  void TryDevice();
  void TellNotTheDevice(const DeviceSight& now);
  void LogAfterGap();
  std::string Folder();

  RecorderState& s_;
  StatusLine view_;  // the view given, with the clock's note in the status
  Port& port_;
  std::string rxLine_;            // line being assembled from serial input
  std::vector<char> readBuffer_;  // what one read takes from the port
  plat::TDateTime lastDate_ = 0;  // date of the previous complete line
  plat::TDateTime xOrigin_ = 0;   // moment at X = 0 of the live chart
  LiveLog log_{view_};            // the live log
  plat::TDateTime logStart_ = 0;  // its header's moment
  std::string logFileName_;       // its name, without directory
  std::string logFolder_;         // as set; "" for the current folder
  std::string folder_;            // made whole at Start
  bool armed_ = false;            // recording, or waiting for the device
  bool waiting_ = false;          // the device went away; Tick tries it again
  std::string deviceName_;        // as given to Start
  DeviceSight opened_;            // what it led to when it was opened
  bool toldOther_ = false;        // that it leads elsewhere, during this wait
  plat::TDateTime lostAt_ = 0;    // when it went away
  ClockWatch clockWatch_;
  plat::ClockSync sync_ = plat::ClockSync::Unknown;  // as last told
  std::vector<RecordingObserver*> observers_;
};
