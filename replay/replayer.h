// Log replay: a pass opens the chosen file, settles the recording start (from its
// header line, or by asking), then draws every line onto a fresh chart, one second
// apart. Lines that are not measurements are reported with their number; between lines
// the view lets pending input act, so the window stays usable during a long pass.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "live/recorderstate.h"
#include "live/recorderview.h"
#include "platform/textfile.h"

// Asks for the recording start of a file without header line: the window's start-time
// dialog. The texts are converted by the replay, as typed.
class StartTimeAsker {
 public:
  virtual ~StartTimeAsker() = default;
  virtual void AskStartTime(std::string& date, std::string& time) = 0;
};

class Replayer {
 public:
  Replayer(RecorderState& s, RecorderView& view, StartTimeAsker& asker);

  // A file was chosen: the next pass reads it and asks for its start if it has no header.
  void Choose(const std::string& fileName);
  // One pass: StartZeitLesen, then `between` (the window takes its offset there), then
  // BildZeichnen, repeated while a Redraw came during it. An error ends the pass where
  // it arises and closes the file; the replay then stays busy, and only a new Choose and
  // pass draws again.
  void Pass(const std::function<void()>& between = {});
  // The chart width or the offset changed: the pen is lifted and the file is drawn
  // again; during a pass, once more after it, so that the chart ends with the latest
  // values. A replay that an error ended stays as it is.
  void Redraw();
  void SetOffsetHours(int32_t hours) { offsetHours_ = hours; }
  // The window is closing: a running pass stops after its line.
  void EndRunningPass() {
    if (passRunning_) endPass_ = true;
  }

  void StartZeitLesen();
  void BildZeichnen();

  int32_t OffsetHours() const { return offsetHours_; }
  int32_t LineNo() const { return lineNo_; }
  bool Ready() const { return ready_; }
  bool Busy() const { return busy_; }
  bool PassRunning() const { return passRunning_; }
  bool StartAsked() const { return startAsked_; }
  bool FileOpen() const { return file_.IsOpen(); }

 private:
  RecorderState& s_;
  RecorderView& view_;
  StartTimeAsker& asker_;
  // The replayed file is a file of its own, so that a replay during a recording neither
  // loses log lines nor stops the log.
  plat::TextFile file_;
  std::string fileName_;
  int32_t offsetHours_ = 0;
  int32_t lineNo_ = 0;       // line of the file read last
  bool ready_ = false;       // a file has been chosen
  bool startAsked_ = false;  // the start was asked for this file
  bool busy_ = false;        // a pass is in progress (or was ended by an error)
  // A pass is being drawn right now. Busy can outlive it: an error that ends a pass
  // leaves Busy set, and then only a Start starts the next pass.
  bool passRunning_ = false;
  bool endPass_ = false;
  bool redrawWanted_ = false;  // a Redraw came during the running pass

  void OnePass(const std::function<void()>& between);
};
