// The serial component on a real port, as its tests on pseudo-terminals and on COM
// ports share it: the hand-over the test runs, the component, its event thread ended at
// the close, and what the tests read and wait for.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "serial/commint.h"
#include "tests/serial/fakeplatform.h"

class PortFixture : public ::testing::Test {
 protected:
  static constexpr int kPatience = 5000;  // ms; only reached when something is broken

  PortFixture() { SetHandOver(&handOver); }
  ~PortFixture() override { ClosePort(); }

  // Closes the component and lets its event thread end; the hand-over is the system's
  // again. Before the device's end goes, so that no loss is told.
  void ClosePort() {
    if (closed_) return;
    closed_ = true;
    std::shared_ptr<TCommEventThread> thread = comm.EventThread();
    comm.Close();
    if (thread) {
      EXPECT_TRUE(handOver.EndThread(thread));
    }
    SetHandOver(nullptr);
  }
  // Runs notifications until `done` holds.
  void RunUntil(const std::function<bool()>& done) {
    while (!done()) ASSERT_EQ(1, handOver.WaitForMessage(kPatience));
  }
  // What Read gives at once, up to 64 bytes.
  std::string ReadAll() {
    char buffer[64];
    const int n = comm.Read(buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? n : 0);
  }

  TRecordingHandOver handOver;
  TComm comm;

 private:
  bool closed_ = false;
};
