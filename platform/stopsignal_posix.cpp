#include <signal.h>

#include "platform/stopsignal.h"

namespace plat {

namespace {
volatile sig_atomic_t gStop = 0;

extern "C" void NoteStop(int) {
  gStop = 1;
}
}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // a closed terminal or a lost ssh session
  signal(SIGXFSZ, SIG_IGN);
}

bool StopRequested() {
  return gStop != 0;
}

}  // namespace plat
