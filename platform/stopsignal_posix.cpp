#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/stopsignal.h"

namespace plat {

namespace {
volatile sig_atomic_t gStop = 0;
// The pipe an event loop watches: the handler may do little more than write to it.
int gWake[2] = {-1, -1};

extern "C" void NoteStop(int) {
  const int saved = errno;
  gStop = 1;
  if (gWake[1] >= 0) {
    const char byte = 1;
    ssize_t written = write(gWake[1], &byte, 1);  // a full pipe has bytes to read already
    (void)written;
  }
  errno = saved;
}

void MakeWakePipe() {
  if (gWake[0] >= 0 || pipe(gWake) != 0) return;
  for (int fd : gWake) {
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
}
}  // namespace

void CatchStopSignals() {
  MakeWakePipe();
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  // No SA_RESETHAND: a second request while the first is being handled must not end the
  // process half-way either.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // a closed terminal or a lost ssh session
  IgnoreFileSizeSignal();
}

void IgnoreFileSizeSignal() {
  signal(SIGXFSZ, SIG_IGN);
}

bool StopRequested() {
  return gStop != 0;
}

int StopSignalDescriptor() {
  return gWake[0];
}

}  // namespace plat
