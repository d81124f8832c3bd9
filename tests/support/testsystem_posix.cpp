#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "tests/support/testsystem.h"

namespace testsys {

// A folder without write permission works unless we run as root, who passes the
// permission bits; then sysfs, which refuses new files to everyone, stands in.
std::string UnwritableFolder(const std::string& scratch, std::string& why) {
  if (geteuid() != 0) {
    const std::string dir = scratch + "/locked";
    mkdir(dir.c_str(), 0555);
    return dir;
  }
  const int fd = open("/sys/tavrolin-probe", O_WRONLY | O_CREAT, 0666);
  if (fd >= 0) {
    close(fd);
    unlink("/sys/tavrolin-probe");
  } else if (errno == EACCES) {
    return "/sys";
  }
  why = "running as root, and /sys accepts new files";
  return "";
}

std::string FullDiskFile(std::string&) {
  return "/dev/full";
}

bool MakeLink(const std::string& target, const std::string& link, std::string& why) {
  if (symlink(target.c_str(), link.c_str()) == 0) return true;
  why = std::strerror(errno);
  return false;
}

bool MakeFifo(const std::string& path, std::string& why) {
  if (mkfifo(path.c_str(), 0666) == 0) return true;
  why = std::strerror(errno);
  return false;
}

bool IsFifo(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

void KickFifo(const std::string& path) {
  std::signal(SIGPIPE, SIG_IGN);  // a write set free finds no reader
  close(open(path.c_str(), O_RDWR | O_NONBLOCK));
}

std::string NullDevice() {
  return "/dev/null";
}

int RunQuietly(const std::string& exe, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int started = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (started != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool UnderWine() {
  return false;
}

}  // namespace testsys
