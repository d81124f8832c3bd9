/*
 * Sets up on POSIX the conditions that tests need, from unwritable folders and full disks to
 * FIFOs, time zones and child processes. The link, FIFO, socket and limit functions return false
 * with the strerror text in `why`. LimitFileSize and SetZone change the whole process and keep the
 * earlier state in file-level variables, so UnlimitFileSize and RestoreZone must follow before
 * other tests rely on the defaults.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tests/support/testsystem.h"

namespace testsys {

// A folder without write permission works unless we run as root, who passes the
// permission bits; then sysfs, which refuses new files to everyone, stands in.
std::string UnwritableFolder(const std::string& scratch, std::string& why) {
  if (geteuid() != 0) {
    // Mode 0555 still allows listing and entering; it denies the write permission that creating a
    // file needs.
    const std::string dir = scratch + "/locked";
    mkdir(dir.c_str(), 0555);
    return dir;
  }
  // For root the refusal is tried out by creating a file: EACCES selects /sys, and a probe that
  // was created is removed again.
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

bool WakeFifoReader(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);  // fails unless a reader waits
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool MakeSocket(const std::string& path, std::string& why) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  // errno is read before close, which may overwrite it. The bound name outlives the descriptor.
  if (!bound) why = std::strerror(errno);
  if (fd >= 0) close(fd);
  return bound;
}

namespace {

rlimit gUnlimited{};
bool gLimited = false;

}  // namespace

// Needs no privileges, unlike a small file system mounted for the test. A write beyond
// the limit fails with EFBIG, which the run time reports as a full disk (101).
bool LimitFileSize(size_t bytes, std::string& why) {
  // Saved only while no limit is set: a second call would otherwise record the lowered limit as
  // the one to restore.
  if (!gLimited && getrlimit(RLIMIT_FSIZE, &gUnlimited) != 0) {
    why = std::strerror(errno);
    return false;
  }
  signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the test
  rlimit limit = gUnlimited;
  // Lowering just the soft limit lets an unprivileged process raise it again. With a limit of
  // 1000, two writes of 600 bytes store 600 and 400, and the next one fails.
  limit.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    why = std::strerror(errno);
    return false;
  }
  gLimited = true;
  return true;
}

void UnlimitFileSize() {
  if (gLimited) setrlimit(RLIMIT_FSIZE, &gUnlimited);
  gLimited = false;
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
  // The order matters: pid is not read when nothing was started. A child ended by a signal fails
  // WIFEXITED and gives -1.
  if (started != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

namespace {

std::string gSavedZone;
bool gZoneSaved = false, gHadZone = false;

}  // namespace

bool SetZone(const char* rules, std::string&) {
  if (!gZoneSaved) {
    const char* old = std::getenv("TZ");
    gHadZone = old != nullptr;
    // Copied, since setenv may overwrite what getenv returned; gHadZone tells an unset TZ from a
    // set one.
    if (gHadZone) gSavedZone = old;
    gZoneSaved = true;
  }
  setenv("TZ", rules, 1);
  tzset();
  return true;
}

void RestoreZone() {
  if (!gZoneSaved) return;
  if (gHadZone)
    setenv("TZ", gSavedZone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  gZoneSaved = false;
}

std::string MachineName() {
  char name[256] = {};
  // The last byte is held back and stays zero, so a truncated name is still terminated.
  return gethostname(name, sizeof name - 1) == 0 ? name : "";
}

bool UnderWine() {
  return false;
}

}  // namespace testsys
