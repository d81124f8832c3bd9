// The window program as it runs: a copy in a folder of its own, ended by a request to end
// as a logout or the service manager sends it, keeps its settings beside itself.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/tempdir.h"

extern char** environ;

namespace {

// Whether process `pid` has a handler of its own for `signal` (its status's SigCgt).
bool Catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
  return false;
}

// Waits for `pid` to end, for at most `seconds`; its status, or -1.
int EndOf(pid_t pid, int seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

class WindowProgram : public ::testing::TestWithParam<int> {};

TEST_P(WindowProgram, EndsAsItsCloseButtonEndsItAtARequestToEnd) {
  TempDir dir;
  const std::string exe = dir.File("tavrolin");
  std::filesystem::copy_file(TAVROLIN_WINDOW_EXE, exe);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Catches(pid, GetParam()) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(Catches(pid, GetParam())) << "the window never took its requests to end";
  ASSERT_EQ(kill(pid, GetParam()), 0);
  const int status = EndOf(pid, 60);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by " << (WIFSIGNALED(status) ? WTERMSIG(status) : -1);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(dir.Read("Tavrolin.Ini").find("[Values]"), std::string::npos) << "settings written";
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowProgram, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
