// The windowless recorder: the live recorder on a serial port, with the serial
// component's notifications run by a loop of its own, which also gives the recorder its
// second (LiveRecorder::Tick). No window, no Qt.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "live/commport.h"
#include "live/liverecorder.h"
#include "live/recorderstate.h"
#include "serial/commint.h"
#include "serial/handover.h"
#include "tools/recorder/consoleview.h"
#include "tools/recorder/options.h"

class RecordSession {
 public:
  // Create it on the thread that runs it: the serial notifications come there.
  explicit RecordSession(std::ostream& err);
  ~RecordSession();
  RecordSession(const RecordSession&) = delete;
  RecordSession& operator=(const RecordSession&) = delete;

  // Starts recording from `port` into the current folder. When the port cannot be
  // opened, writes why, removes the log just begun and returns false.
  bool Start(const std::string& port);
  // Runs notifications and seconds until `stop` returns true. It is asked after each
  // notification and at each second: waking more often would cost more processor time
  // than the wait for a device may take, so a stop signal acts within a second.
  void Run(const std::function<bool()>& stop);
  // Ends the recording: the log is written and closed.
  void Stop() { live_.Stop(); }

  LiveRecorder& Recorder() { return live_; }  // for observers
  // A line on standard error, with the date and time, as the recorder's own events.
  void Note(const std::string& text) { view_.Line(text); }

 private:
  TQueuedHandOver handOver_;
  ConsoleView view_;
  RecorderState state_;
  TComm comm_;
  CommPort port_{comm_};
  LiveRecorder live_{state_, view_, port_};
};

// The port as the command line gives it, made whole against the folder the program was
// started in, so that a reconnect finds it wherever the process's folder is by then.
std::string PortFromStart(const std::string& port);

// The whole program after its command line: the folder, the session, the loop until
// a stop signal. Returns the exit status.
int RunRecorder(const RecordOptions& options, std::ostream& err);
