// Runs the built simulator as a child process for the tests.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace simtest {

class Child {
 public:
  // Starts tavrolin-sim with the arguments; its standard output comes through a pipe.
  explicit Child(const std::vector<std::string>& args);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The first line of standard output, without its LF; empty when none came in time.
  std::string FirstLine();
  void Signal(int signal_number);
  // Exit code, or -1 when the child did not end within the bound (it is then killed),
  // or 128 + signal when a signal ended it.
  int Wait(int bound_ms = 10000);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// Runs the simulator to its end and returns the exit code.
int RunToEnd(const std::vector<std::string>& args);

}  // namespace simtest
