// A FIFO in a test folder, and a guard for tests that must not block on one: should the
// code under test open it for reading after all, the guard opens it for writing after a
// while and closes it again, so the reader sees an empty file and the test fails
// instead of hanging. Windows has no FIFOs among its files: MakeFifo says why.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/testsystem.h"

inline bool MakeFifo(const std::string& path, std::string& why) {
  return testsys::MakeFifo(path, why);
}

class FifoUnblocker {
 public:
  explicit FifoUnblocker(std::string path) : path_(std::move(path)), thread_([this] { Run(); }) {}
  ~FifoUnblocker() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  bool Unblocked() const { return unblocked_; }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_);
    while (!done_) {
      if (cv_.wait_for(lock, std::chrono::seconds(2), [this] { return done_; })) return;
      if (testsys::WakeFifoReader(path_)) unblocked_ = true;
    }
  }
  std::string path_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::atomic<bool> unblocked_{false};
  std::thread thread_;
};
