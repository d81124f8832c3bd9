// Those who pass a recording on (a publisher, a console's status lines) watch it
// through this interface; the live recorder tells each of them what happened, after
// the log has taken it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/datetime.h"

enum class RecordingStatus { Stopped, Recording, WaitingForDevice };

// Why a measurement line gave no value: it is no period (or not five characters), or it
// lies too far from the value before (the gate; also the first after a start).
enum class RefusedLine { Unreadable, Gate };

class RecordingObserver {
 public:
  virtual ~RecordingObserver() = default;
  // An accepted value: the moment its line ended, the value text as logged, Hz.
  virtual void ValueAccepted(plat::TDateTime /*when*/, const std::string& /*value*/,
                             double /*frequency*/) {}
  virtual void StatusChanged(RecordingStatus /*status*/) {}
  // The recording ended by itself, not by Stop: `why`, as the user is told. Comes in
  // place of StatusChanged(Stopped).
  virtual void RecordingEnded(const std::string& /*why*/) {
    StatusChanged(RecordingStatus::Stopped);
  }
  // A log began: its file name and its header line ("dd.mm.yyyy hh:mm:ss"), the start of
  // its values' time (one second a line).
  virtual void LogStarted(const std::string& /*name*/, const std::string& /*header*/) {}
  // The accepted value went into the log as its next line (after ValueAccepted), at
  // `utcMs` (ms since 1970, UTC) where the log's time marks place it; a value the log
  // could not take (a full disk) has no line and is not told here.
  virtual void ValueLogged(const std::string& /*value*/, double /*frequency*/, int64_t /*utcMs*/) {}
  // What the recorder says of its clock: "clock stepped by +2 h 0 min 3.2 s" once at a
  // step, "clock not synchronised" when the system says so and "clock synchronised" when
  // that has ended.
  virtual void ClockNoted(const std::string& /*text*/) {}
  // A line gave no value.
  virtual void ValueRefused(RefusedLine /*why*/) {}
};
