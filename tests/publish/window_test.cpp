// The window publishes its live recording when the settings file enables it, against a
// real mosquitto broker.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/sysinfo.h"
#include "publish/mqttpublisher.h"
#include "tests/support/mqttbroker.h"
#include "tests/support/windowfixture.h"

namespace {

using namespace mqtttest;

class WindowPublishing : public WindowFixture {
 protected:
  std::unique_ptr<TestBroker> broker;
  std::filesystem::path previous = std::filesystem::current_path();

  void SetUp() override {
    if (FindMosquitto().empty())
      GTEST_SKIP() << "The mosquitto broker is not installed (Debian package mosquitto); "
                      "the tests against a real broker do not run.";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    std::filesystem::current_path(dir.path);  // where the live log goes
    std::filesystem::create_directory(dir.File("broker"));
    broker = std::make_unique<TestBroker>(dir.File("broker"));
    ASSERT_TRUE(broker->Start()) << broker->Log();
  }
  void TearDown() override { std::filesystem::current_path(previous); }

  std::string Section(const std::string& host, int port) {
    return "[MQTT]\r\n; the broker in the cellar\r\nEnabled=1\r\nHost=" + host +
           "\r\nPort=" + std::to_string(port) + "\r\nTopic=win/meter\r\n\r\n";
  }
  // Lets the window's queued work run until `done` holds.
  bool Until(const std::function<bool()>& done) {
    return WaitFor([&] {
      QApplication::processEvents();
      return done();
    });
  }
};

TEST_F(WindowPublishing, PublishesWhatItRecordsWhenEnabled) {
  TestSubscriber sub(broker->port, {"win/meter/#"});
  ASSERT_TRUE(sub.WaitSubscribed());
  const std::string section = Section("127.0.0.1", broker->port);
  TForm1& f = Create(section + "[Values]\r\nXMax=2\r\n");
  ASSERT_NE(f.Mqtt, nullptr);
  ASSERT_TRUE(sub.WaitLast("win/meter/status", "stopped"));
  f.Live.FileOpen();
  f.S.PrevFrequency = 50;
  f.Live.SetLastDate(plat::Date());
  f.Live.TakeBytes("20005\r\n", 7);
  ASSERT_TRUE(sub.WaitCount("win/meter/frequency", 1));
  EXPECT_EQ(sub.Last("win/meter/frequency"),
            R"({"time":"2024-03-15T14:03:27.000+01:00","frequency_hz":49.988,"period_us":20005})");
  std::string written = CloseAndDestroy();
  ASSERT_TRUE(sub.WaitLast("win/meter/status", "offline"));
  // The section is read, never written: it stays as it was, byte for byte.
  EXPECT_EQ(written.substr(0, section.size()), section);
  EXPECT_EQ(written.find("MQTT", section.size()), std::string::npos) << written;
  EXPECT_TRUE(dialogs.messages.empty());
}

// Without a topic in the settings, the topic carries the device: that of the port field
// at first, then that of each Start on another device, the old one going offline.
TEST_F(WindowPublishing, DefaultTopicFollowsTheDeviceStarted) {
  TestSubscriber sub(broker->port, {"tavrolin/#"});
  ASSERT_TRUE(sub.WaitSubscribed());
  const std::string host = "tavrolin/" + plat::HostName() + "/";
  TForm1& f = Create(
      "[MQTT]\r\nEnabled=1\r\nHost=127.0.0.1\r\nPort=" + std::to_string(broker->port) + "\r\n");
  ASSERT_NE(f.Mqtt, nullptr);
  ASSERT_TRUE(sub.WaitLast(host + "Com1/status", "stopped"));
  f.ComboPort->setEditText("/dev/tavrolin-no-such-port");
  f.StartButt->click();  // the port does not open; publishing moved all the same
  ASSERT_TRUE(sub.WaitLast(host + "Com1/status", "offline"));
  ASSERT_TRUE(sub.WaitLast(host + "tavrolin-no-such-port/status", "stopped"));
  EXPECT_EQ(f.MqttDevice, "/dev/tavrolin-no-such-port");
  Until([&] { return !dialogs.messages.empty(); });
  CloseAndDestroy();
  ASSERT_TRUE(sub.WaitLast(host + "tavrolin-no-such-port/status", "offline"));
}

TEST_F(WindowPublishing, OffByDefaultAndWhenDisabled) {
  TForm1& f = Create("[MQTT]\r\nEnabled=0\r\nHost=127.0.0.1\r\n");
  EXPECT_EQ(f.Mqtt, nullptr);
  CloseAndDestroy();
  TForm1& g = Create();
  EXPECT_EQ(g.Mqtt, nullptr);
}

TEST_F(WindowPublishing, SettingsThatCannotWorkAreSaidOnce) {
  TForm1& f = Create("[MQTT]\r\nEnabled=1\r\n");
  EXPECT_EQ(f.Mqtt, nullptr);
  ASSERT_TRUE(Until([&] { return !dialogs.messages.empty(); }));
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"MQTT: no broker host is set."});
}

TEST_F(WindowPublishing, BrokerAwayIsSaidOnceInTheWindow) {
  int nobody = FreePort();
  TForm1& f = Create(Section("127.0.0.1", nobody));
  ASSERT_NE(f.Mqtt, nullptr);
  ASSERT_TRUE(Until([&] { return f.Mqtt->Tally().attempts >= 3 && !dialogs.messages.empty(); }));
  QApplication::processEvents();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].rfind(
                "MQTT: no connection to the broker at 127.0.0.1:" + std::to_string(nobody), 0),
            0u)
      << dialogs.messages[0];
}

}  // namespace
