// Another program's terminal (a shell window, an ssh login) opened after a recorder lost
// its pseudo-terminal: the kernel gives it the lowest free number, the lost one's. Its
// owner holds both ends; the checks say whether anybody else has meddled with it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

class OtherTerminal {
 public:
  OtherTerminal() = default;
  OtherTerminal(const OtherTerminal&) = delete;
  OtherTerminal& operator=(const OtherTerminal&) = delete;
  ~OtherTerminal() { Close(); }

  // Opens terminals until one is `path`: the lowest free number goes to the next one
  // opened, and those below it that other programs set free meanwhile are held until
  // then. False when the number went to some other program's terminal.
  bool TakeNumber(const std::string& path) {
    std::vector<int> below;
    for (int attempt = 0; attempt < 200 && master_ < 0; ++attempt) {
      int master, slave;
      char name[128];
      if (openpty(&master, &slave, name, nullptr, nullptr) != 0) break;
      fcntl(master, F_SETFD, FD_CLOEXEC);  // a program started later gets neither end
      fcntl(slave, F_SETFD, FD_CLOEXEC);
      if (path == name && tcgetattr(slave, &before_) == 0) {
        master_ = master;
        slave_ = slave;
      } else if (Number(name) < Number(path)) {
        below.insert(below.end(), {master, slave});
      } else {  // held by someone, or not yet set free
        close(master);
        close(slave);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    for (int fd : below) close(fd);
    return master_ >= 0;
  }

  // Its line as its owner set it: speed, modes, and not held for anybody's exclusive use.
  bool LineUnchanged(std::string& why) const {
    termios now{};
    int exclusive = 0;
    if (tcgetattr(slave_, &now) != 0) return Fails(why, "its settings cannot be read");
    if (cfgetispeed(&now) != cfgetispeed(&before_) || cfgetospeed(&now) != cfgetospeed(&before_))
      return Fails(why, "its speed changed");
    if (now.c_iflag != before_.c_iflag || now.c_oflag != before_.c_oflag ||
        now.c_cflag != before_.c_cflag || now.c_lflag != before_.c_lflag)
      return Fails(why, "its modes changed");
    if (ioctl(slave_, TIOCGEXCL, &exclusive) == 0 && exclusive)
      return Fails(why, "it is held for exclusive use");
    return true;
  }

  // Types `line` (with its LF) into the terminal; true when its owner reads it back whole.
  bool OwnerReads(const std::string& line) {
    std::string typed = line + "\n", got;
    if (write(master_, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
      return false;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < typed.size() && std::chrono::steady_clock::now() < end) {
      pollfd fd{slave_, POLLIN, 0};
      if (poll(&fd, 1, 100) <= 0) continue;
      char buffer[256];
      ssize_t n = read(slave_, buffer, sizeof buffer);
      if (n <= 0) return false;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got == typed;
  }

 private:
  static long Number(const std::string& path) {
    return std::strtol(path.c_str() + path.rfind('/') + 1, nullptr, 10);
  }
  static bool Fails(std::string& why, const char* text) {
    why = text;
    return false;
  }
  void Close() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    slave_ = master_ = -1;
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
};
