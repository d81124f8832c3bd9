// Requests to end on Windows: Ctrl+C and Ctrl+Break in the console, and the console
// window closed, the user logging off or the system shutting down. The handler runs on a
// thread of its own while the program goes on.
#include <windows.h>

#include <atomic>

#include "platform/stopsignal.h"

namespace plat {

namespace {

std::atomic<bool> gStop{false};

// After a close, log-off or shut-down the system ends the process as soon as the handler
// returns (or after a few seconds): the handler waits here meanwhile, so that the
// program's loop, which looks each second, can end the recording first. The process
// ending ends this wait too.
constexpr DWORD kGraceMs = 4000;

BOOL WINAPI NoteStop(DWORD event) {
  gStop = true;
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    Sleep(kGraceMs);
  return TRUE;
}

}  // namespace

void CatchStopSignals() {
  SetConsoleCtrlHandler(NoteStop, TRUE);
}

void IgnoreFileSizeSignal() {}

bool StopRequested() {
  return gStop;
}

int StopSignalDescriptor() {
  return -1;  // the console's handler has its own thread; there is no loop to wake
}

}  // namespace plat
