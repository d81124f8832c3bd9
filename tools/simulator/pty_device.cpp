#include "tools/simulator/pty_device.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

namespace sim {

namespace {

// How long an unplug waits for a reader whose queue it cannot see.
constexpr int kBlindWaitMs = 1000;

[[noreturn]] void Fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void SetRaw4800(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) Fail("tcgetattr");
  cfmakeraw(&tio);
  tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  cfsetispeed(&tio, B4800);
  cfsetospeed(&tio, B4800);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) Fail("tcsetattr");
}

}  // namespace

PtyDevice::PtyDevice() {
  int slave = -1;
  char name[256] = {};
  if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) Fail("openpty");
  path_ = name;
  try {
    SetRaw4800(slave);
  } catch (...) {
    close(slave);
    Close();
    throw;
  }
  // The settings stay with the terminal while the master is open.
  close(slave);
  const int flags = fcntl(master_, F_GETFL);
  if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
    Close();
    Fail("fcntl");
  }
}

PtyDevice::~PtyDevice() {
  Close();
}

void PtyDevice::Close() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

bool PtyDevice::ReaderPresent() const {
  pollfd fd{master_, POLLOUT, 0};
  return poll(&fd, 1, 0) >= 0 && (fd.revents & POLLHUP) == 0;
}

SendResult PtyDevice::Send(const std::string& bytes) {
  if (!ReaderPresent()) return SendResult::kNoReader;
  unread_possible_ = true;
  ssize_t written;
  do {
    written = write(master_, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  // EIO: the reader went away just now.
  if (written < 0 && errno == EIO) return SendResult::kNoReader;
  if (written < 0 && errno != EAGAIN) Fail("write");
  return written == static_cast<ssize_t>(bytes.size()) ? SendResult::kSent
                                                       : SendResult::kBufferFull;
}

void PtyDevice::Service() {
  if (!ReaderPresent()) {
    if (unread_possible_) DiscardUnread();
    return;
  }
  char scratch[256];
  while (read(master_, scratch, sizeof scratch) > 0) {
  }
}

void PtyDevice::AwaitTaken(int bound_ms) {
  // A second descriptor of the port, only to see how much waits in its input queue.
  const int fd = open(path_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // Held exclusively: a reader that keeps up takes the lines in far less than this.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(bound_ms, kBlindWaitMs)));
    return;
  }
  // Bytes just written may still be on their way into the queue: it must be seen empty
  // a few times in a row.
  constexpr int kStep = 10, kEmptyChecks = 3;
  int empty = 0, queued = 0;
  for (int waited = 0; waited < bound_ms && empty < kEmptyChecks; waited += kStep) {
    if (ioctl(fd, FIONREAD, &queued) != 0) break;
    empty = queued == 0 ? empty + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kStep));
  }
  close(fd);
}

void PtyDevice::DiscardUnread() {
  // Only an open port can be flushed; the short open does not count as a reader.
  const int fd = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return;
  tcflush(fd, TCIFLUSH);
  close(fd);
  unread_possible_ = false;
}

}  // namespace sim
