// The recorder state: the one set of working variables shared by the main window's
// operations. Only the user-interface thread touches it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "chart/canvas.h"
#include "platform/datetime.h"
#include "platform/textfile.h"

struct RecorderState {
  std::string RxLine;                        // line being assembled from serial input
  std::unique_ptr<chart::TBitmap> ChartBmp;  // the off-screen chart
  double XValue = 0;                         // hours from the chart's left edge
  plat::TDateTime LastDate = 0;              // date of the previous complete live line
  plat::TDateTime XOrigin = 0;               // moment at X = 0 of the live chart
  plat::TDateTime StartDate = 0;             // date of the recording start
  plat::TDateTime StartTime = 0;             // time of day of the recording start
  double XMin = 0, XMax = 0;                 // chart's edges in hours
  double YMin = 0, YMax = 0;                 // chart's edges in Hz
  bool ChartBmpExists = false;
  double Frequency = 0;      // latest decoded frequency, Hz
  double PrevFrequency = 0;  // frequency of the previously decoded line; never reset
  bool PenUp = false;        // the next accepted point starts a new line
  int32_t StartHour = 0;     // whole hour at X = 0
  std::string ExeDir;        // directory of the executable, with trailing separator
  // The live log and the replayed file are separate files, so that a replay during a
  // recording neither loses log lines nor stops the log.
  plat::TextFile DataFile;    // the live log
  plat::TextFile ReplayFile;  // the file being replayed
  int32_t OffsetHours = 0;    // replay offset in hours
  bool ReplayReady = false;   // a replay file has been chosen
  std::string LogFileName;    // name of the current live log, without directory
  bool LogOpen = false;       // DataFile is open for writing the live log
  bool StartAsked = false;    // the start-time dialog was answered for this file
  bool ReplayBusy = false;    // a replay pass is in progress
  int32_t LineNo = 0;         // line of the replay file read last
  // A pass is being drawn right now. ReplayBusy can outlive it: an error that ends a
  // pass leaves ReplayBusy set, and then only a Start starts the next pass.
  bool PassRunning = false;
  bool EndPass = false;  // the window is closing: the running pass stops after its line
};
