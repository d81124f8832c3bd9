// Those who pass a recording on (a publisher, a console's status lines) watch it
// through this interface; the live recorder tells each of them what happened, after
// the log has taken it.
#pragma once

#include <string>

#include "platform/datetime.h"

enum class RecordingStatus { Stopped, Recording, WaitingForDevice };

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
};
