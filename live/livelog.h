// The live log file as the recorder writes it: whole value lines only, on their way to
// the disk within a bound, and a disk that fills up costs whole values, which are
// counted and reported once. The recorder decides names, headers and when a log begins.
//
// While a write fails (a full disk, a quota, a device error) no further value is written:
// the text the file could not take stays in its buffer (a line is never cut), later
// values are counted as lost, and Tick tries the kept text again once a second. The
// first failure is reported once and shown as the status; when writing works again,
// "N values could not be written between hh:mm:ss and hh:mm:ss: disk full" is reported.
// The failure outlasts a Close (a change of date, a lost device): it ends when a log can
// be written again, or with ReportLoss at Stop.
//
// A log is written only while it is still there under its name: before each write to
// the system the name is looked up, so a folder removed or renamed, or the file replaced,
// ends the log at once (what was buffered is counted with the later values) and is a
// failure like a full disk, until a new log can be created.
//
// Beside the log its time marks (live/timemarks.h) are written with the log's own
// writes: flushed and synced with it, failing with it, removed with an empty log. A
// value the log could not take gets no mark; the first one after a loss gets one.
#pragma once

#include <cstdint>
#include <string>

#include "live/recorderview.h"
#include "live/timemarks.h"
#include "platform/datetime.h"
#include "platform/textfile.h"

class LiveLog {
 public:
  explicit LiveLog(RecorderView& view) : view_(view) {}

  // Creates the file `path` with `header` as its first line, and its marks file. A file
  // is never emptied or shared: when the name (or its marks file's) is taken, the first
  // free of "stem_2.ext", "stem_3.ext", ... is created instead (Name() tells which).
  // Raises the file's error when none can be created; a failure that is going on stays.
  void Open(const std::string& path, const std::string& header);
  bool IsOpen() const { return file_.IsOpen(); }
  // The file, with its folder; its marks file.
  const std::string& Name() const { return file_.Name(); }
  const std::string& MarksName() const { return marks_.Name(); }
  // Value lines taken since Open, written or still buffered.
  int Values() const { return values_; }

  // Appends one value line received `at`, with a mark when the rule wants one; while
  // writing fails the value is counted instead. On a closed log, raises 103 as the file
  // does, unless a failure is going on.
  void Append(const std::string& value, const plat::ClockReading& at);
  // Where the marks place the last value taken: ms since 1970, UTC.
  int64_t PlacedUtcMs() const { return rule_.PlacedUtcMs(values_); }
  // The clock was set: the next value is marked with its new instant.
  void MarkNext() { rule_.Force(); }
  // About once a second: the buffered text reaches the system, and once a minute the
  // disk; while writing fails, the kept text is tried again. Returns true when a
  // failure has just ended that cost values (the log has a gap from then on). Never
  // raises.
  bool Tick();
  // Ends the file: the rest is written and put on the disk. When that fails, the file is
  // cut back to its last whole line and the lines dropped are counted. A file that ends
  // holding no value is removed. Never raises.
  void Close();

  // A log could not be created in the middle of a recording: a failure begins (or goes
  // on) and values are counted until one can be written.
  void CannotOpen(const std::exception& error);
  bool Failing() const { return failing_; }
  // At the end of a recording: reports the values lost by a failure that is still going
  // on, and forgets them.
  void ReportLoss();

  static constexpr int kSyncSeconds = 60;

 private:
  bool Gone();  // the file is no longer there under its name; it is then closed
  void CreateFiles(const std::string& path);
  void Lost();  // a value not taken
  void Failed(const std::string& reason);
  bool Recovered();  // true when values were lost
  std::string LossText(int lost, plat::TDateTime until) const;

  RecorderView& view_;
  plat::TextFile file_;
  plat::TextFile marks_{256};
  MarkRule rule_;
  int values_ = 0;
  bool unsynced_ = false;       // written to the system since the last sync
  bool marksUnsynced_ = false;  // the same for the marks
  plat::TDateTime lastSync_ = 0;
  bool failing_ = false;
  int lost_ = 0;  // values not written since the failure began
  plat::TDateTime failedAt_ = 0;
  std::string reason_;  // of the failure, as the user reads it
};
