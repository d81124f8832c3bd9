/*
 * Runs the simulator as a child process with its standard output on a pipe, so that a test can
 * read lines, send signals and collect the exit code; the destructor kills a child still running.
 */
#include "tools/simulator/tests/child.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace simtest {

Child::Child(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  std::vector<std::string> all{TAVROLIN_SIM_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, TAVROLIN_SIM_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, FirstLine sees the end of output once the child is gone.
  close(pipe_fds[1]);
  out_ = pipe_fds[0];
  if (rc != 0) throw std::runtime_error("posix_spawn");
}

Child::~Child() {
  if (pid_ > 0) Wait(0);
  if (out_ >= 0) close(out_);
}

// Reads byte by byte, so later lines stay in the pipe for the next call. The 10 s limit holds for
// each byte; on timeout or end of output it returns what it has.
std::string Child::FirstLine() {
  std::string line;
  char c;
  while (true) {
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, 10000) <= 0 || read(out_, &c, 1) != 1 || c == '\n') return line;
    line += c;
  }
}

// Call it before Wait, which sets pid_ to -1: kill takes -1 to mean every process it may signal.
void Child::Signal(int signal_number) {
  kill(pid_, signal_number);
}

int Child::Wait(int bound_ms) {
  int status = 0;
  for (int waited = 0;; waited += 10) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    // A bound of 0 allows one check, then SIGKILL.
    if (waited >= bound_ms) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
  // A child ended by signal 15 gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunToEnd(const std::vector<std::string>& args) {
  Child child(args);
  return child.Wait();
}

}  // namespace simtest
