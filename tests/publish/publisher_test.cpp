// The publisher: its checks of the options, then against a real mosquitto broker that
// each test starts on free ports of 127.0.0.1, with the live recorder, fed bytes through a
// fake port, publishing through it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>

#include <atomic>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "live/liverecorder.h"
#include "live/recorderstate.h"
#include "platform/datetime.h"
#include "publish/mqttpublisher.h"
#include "tests/support/fakeview.h"
#include "tests/support/mqttbroker.h"
#include "tests/support/tempdir.h"

// A publish call that fails for the test's asking: a value's message refused by the
// library (no memory), the others passed on to it.
static std::atomic<int> gRefusePublishes{0};

extern "C" int mosquitto_publish(struct mosquitto* mosq, int* mid, const char* topic,
                                 int payloadlen, const void* payload, int qos, bool retain) {
  using Publish = int (*)(struct mosquitto*, int*, const char*, int, const void*, int, bool);
  static const Publish real = reinterpret_cast<Publish>(dlsym(RTLD_NEXT, "mosquitto_publish"));
  const std::string t = topic;
  if (t.size() > 10 && t.compare(t.size() - 10, 10, "/frequency") == 0) {
    int n = gRefusePublishes;
    while (n > 0 && !gRefusePublishes.compare_exchange_weak(n, n - 1)) {
    }
    if (n > 0) return MOSQ_ERR_NOMEM;
  }
  return real(mosq, mid, topic, payloadlen, payload, qos, retain);
}

namespace {

using namespace mqtttest;

constexpr int kStepMs = 15;  // between two lines, about the device's rate

// A line of the recording is known by its index alone. Feed turns the index into a clock time and
// a period and hands the bytes to live, which passes the value to the publisher as its observer;
// Expected works out the message from the same index. Tests can therefore compare whole ranges
// with what a subscriber received, without keeping what was sent.
class Publishing : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<TestBroker> broker;
  plat::FixedClock clock;
  FakeView view;
  FakePort port;
  RecorderState state;
  LiveRecorder live{state, view, port};
  const std::string topic = "test/meter";
  const std::string values = topic + "/frequency";
  const std::string status = topic + "/status";
  int sent = 0;  // lines fed so far
  // Declared before notesMutex_ and the note lists, so it would be destroyed after them; TearDown
  // resets it explicitly because its callbacks between them use all three.
  std::unique_ptr<MqttPublisher> publisher;

  void SetUp() override {
    // GTEST_SKIP returns from SetUp here, but TearDown still runs, with no publisher and with
    // previous_ empty.
    if (FindMosquitto().empty())
      GTEST_SKIP() << "The mosquitto broker is not installed (Debian package mosquitto); "
                      "the tests against a real broker do not run.";
    // Central European time as a rule, independent of the machine's own zone. Summer time begins
    // on the last Sunday of March, so 15 March 2024 is still at +01:00, the offset written into
    // Expected.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    plat::SetClock(&clock);
    SetMoment(0);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path);  // where the live log goes
    std::filesystem::create_directory(dir.File("broker"));
    broker = std::make_unique<TestBroker>(dir.File("broker"));
    state.XMax = 2;
    state.YMin = 49.5;
    state.YMax = 50.5;
  }
  void TearDown() override {
    // The recorder was given a plain pointer to its observer, so it must forget the publisher
    // before the publisher is destroyed.
    if (publisher) live.RemoveObserver(publisher.get());
    publisher.reset();
    // The clock is a member of the fixture, so the platform must not keep its address past this
    // point.
    plat::SetClock(nullptr);
    if (!previous_.empty()) std::filesystem::current_path(previous_);
  }

  // Retries start at 20 ms and are capped at 200 ms, so a test soon sees the publisher return
  // after the broker does. The broker must exist already, since its port is read here.
  MqttOptions Options() {
    MqttOptions o;
    o.enabled = true;
    o.host = "127.0.0.1";
    o.port = broker->port;
    o.topic = topic;
    o.keepAliveSeconds = 5;
    o.firstRetry = std::chrono::milliseconds(20);
    o.lastRetry = std::chrono::milliseconds(200);
    return o;
  }
  // Starts a publisher whose notes go to outages_ and resumes_, then lets the recorder feed it. To
  // start a second one in a test, remove and reset the first: the assignment destroys the old
  // publisher while live would still point to it.
  void Publish(const MqttOptions& o) {
    publisher = std::make_unique<MqttPublisher>(
        o,
        [this](const std::string& text) {
          std::lock_guard<std::mutex> lock(notesMutex_);
          outages_.push_back(text);
        },
        [this](const std::string& text) {
          std::lock_guard<std::mutex> lock(notesMutex_);
          resumes_.push_back(text);
        });
    live.AddObserver(publisher.get());
  }
  // Starts as if values had been received today already, so the first line is taken.
  void StartRecording() {
    live.Start("meter");
    state.PrevFrequency = 50;
    live.SetLastDate(plat::Date());
  }
  std::vector<std::string> Outages() {
    std::lock_guard<std::mutex> lock(notesMutex_);
    return outages_;
  }
  std::vector<std::string> Resumes() {
    std::lock_guard<std::mutex> lock(notesMutex_);
    return resumes_;
  }

  // Line i: its moment and its period.
  void SetMoment(int i) {
    int ms = (14 * 3600 + 3 * 60 + 27) * 1000 + 250 + i * kStepMs;
    clock.Set({2024, 3, 15, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000});
  }
  static int Period(int i) { return 19995 + i * 7 % 11; }
  // Goes on from the last line fed, so indexes run through a whole test whatever the number of
  // calls. It does not sleep: only the fixed clock moves, and thousands of lines go in as fast as
  // the recorder takes them.
  void Feed(int n) {
    for (int k = 0; k < n; ++k, ++sent) {
      // The clock must be moved before the bytes go in, as the message carries the time at which
      // the line was taken.
      SetMoment(sent);
      std::string line = std::to_string(Period(sent)) + "\r\n";
      live.TakeBytes(line.data(), static_cast<int>(line.size()));
    }
  }
  // The message line i must give.
  static std::string Expected(int i) {
    int ms = (14 * 3600 + 3 * 60 + 27) * 1000 + 250 + i * kStepMs;
    char text[128];
    std::snprintf(text, sizeof text,
                  "{\"time\":\"2024-03-15T%02d:%02d:%02d.%03d+01:00\",\"frequency_hz\":%.3f,"
                  "\"period_us\":%d}",
                  ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000, 1e6 / Period(i),
                  Period(i));
    return text;
  }
  static std::vector<std::string> ExpectedRange(int from, int to) {
    std::vector<std::string> e;
    for (int i = from; i < to; ++i) e.push_back(Expected(i));
    return e;
  }
  static std::vector<std::string> Payloads(const std::vector<Message>& messages) {
    std::vector<std::string> p;
    for (const Message& m : messages) p.push_back(m.payload);
    return p;
  }
  // The values of the live log, after its header line.
  std::vector<std::string> LogValues() {
    std::ifstream in(dir.File(live.LogFileName()));
    std::vector<std::string> lines;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // Compares every logged period with the one fed, in order, and wants no report in the view. The
  // tests call it after live.Stop(). A failed ASSERT leaves only this helper; the calling test
  // goes on.
  void ExpectLogComplete() {
    std::vector<std::string> logged = LogValues();
    ASSERT_EQ(logged.size(), static_cast<size_t>(sent));
    for (int i = 0; i < sent; ++i) ASSERT_EQ(logged[i], std::to_string(Period(i))) << i;
    EXPECT_TRUE(view.reports.empty()) << view.reports.front();
  }

 protected:
  std::mutex notesMutex_;
  std::vector<std::string> outages_, resumes_;

 private:
  std::filesystem::path previous_;
};

// Options that cannot work are refused before anything is sent, with a message that
// never holds the password.
TEST(PublisherOptions, RefusedWhenTheyCannotWork) {
  TempDir dir;
  dir.Write("pw", "hunter2\n");
  MqttOptions good;
  good.host = "127.0.0.1";
  good.topic = "t/x";
  struct Case {
    const char* what;
    std::function<void(MqttOptions&)> change;
    std::string message;
  };
  // Each case spoils one thing in options that are otherwise complete. The messages are compared
  // whole, so a stray word of the password would show as well.
  const Case cases[] = {
      {"no host", [](MqttOptions& o) { o.host.clear(); }, "MQTT: no broker host is set."},
      {"port 0", [](MqttOptions& o) { o.port = 0; }, "MQTT: the broker port 0 is not valid."},
      {"port 65536", [](MqttOptions& o) { o.port = 65536; },
       "MQTT: the broker port 65536 is not valid."},
      {"wildcard", [](MqttOptions& o) { o.topic = "t/#"; },
       "MQTT: the topic \"t/#\" is not valid (empty, or with + or #)."},
      {"no user", [&](MqttOptions& o) { o.passwordFile = dir.File("pw"); },
       "MQTT: a password file needs a user name."},
      {"missing password file",
       [&](MqttOptions& o) {
         o.user = "meter";
         o.passwordFile = dir.File("nope");
       },
       "MQTT: the password file " + dir.File("nope") + " cannot be read."},
      {"missing CA file", [&](MqttOptions& o) { o.caFile = dir.File("ca.pem"); },
       "MQTT: the CA file " + dir.File("ca.pem") + " cannot be used."},
  };
  for (const Case& c : cases) {
    MqttOptions o = good;
    c.change(o);
    try {
      MqttPublisher publisher(o, {});
      ADD_FAILURE() << c.what;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
}

TEST_F(Publishing, ValuesArriveInOrderAsJson) {
  ASSERT_TRUE(broker->Start()) << broker->Log();
  TestSubscriber sub(broker->port, {topic + "/#"});
  ASSERT_TRUE(sub.WaitSubscribed());
  Publish(Options());
  ASSERT_TRUE(sub.WaitLast(status, "stopped"));
  StartRecording();
  Feed(300);
  ASSERT_TRUE(sub.WaitCount(values, 300));
  std::vector<Message> got = sub.On(values);
  EXPECT_EQ(Payloads(got), ExpectedRange(0, 300));
  for (const Message& m : got) EXPECT_FALSE(m.retained);
  // A value reaches the subscriber before the publisher has counted it: the count is
  // true once the broker's acknowledgements are in.
  ASSERT_TRUE(WaitFor([&] { return publisher->Tally().acknowledged == 300; }));
  MqttPublisher::Counts c = publisher->Tally();
  EXPECT_EQ(c.published, 300u);
  EXPECT_EQ(c.dropped, 0u);
  EXPECT_TRUE(Outages().empty());
  live.Stop();
  ExpectLogComplete();
}

TEST_F(Publishing, StateIsRetainedAndOfflineAtTheEnd) {
  ASSERT_TRUE(broker->Start()) << broker->Log();
  TestSubscriber sub(broker->port, {status});
  ASSERT_TRUE(sub.WaitSubscribed());
  Publish(Options());
  ASSERT_TRUE(sub.WaitLast(status, "stopped"));
  StartRecording();
  ASSERT_TRUE(sub.WaitLast(status, "recording"));
  {
    TestSubscriber late(broker->port, {status});  // sees what the broker keeps
    ASSERT_TRUE(late.WaitCount(status, 1));
    std::vector<Message> kept = late.On(status);
    EXPECT_EQ(kept[0].payload, "recording");
    // A broker sets this flag on a message it sends because of a new subscription, not on one it
    // passes on as it is published. So it takes a subscriber that comes later to see it.
    EXPECT_TRUE(kept[0].retained);
  }
  live.Stop();
  ASSERT_TRUE(sub.WaitLast(status, "stopped"));
  live.RemoveObserver(publisher.get());
  // Its destruction is what brings the last status. The exact list below also shows that no status
  // was sent twice.
  publisher.reset();
  ASSERT_TRUE(sub.WaitLast(status, "offline"));
  EXPECT_EQ(Payloads(sub.On(status)),
            (std::vector<std::string>{"stopped", "recording", "stopped", "offline"}));
  TestSubscriber after(broker->port, {status});
  ASSERT_TRUE(after.WaitCount(status, 1));
  EXPECT_EQ(after.On(status)[0].payload, "offline");
}

// What the recorder says of its clock goes to a topic of its own, kept for those who come
// later; the state keeps its words, which Home Assistant's availability compares.
TEST_F(Publishing, TheClocksStateOnItsOwnTopic) {
  ASSERT_TRUE(broker->Start()) << broker->Log();
  const std::string clockTopic = topic + "/clock";
  TestSubscriber sub(broker->port, {status, clockTopic});
  ASSERT_TRUE(sub.WaitSubscribed());
  Publish(Options());
  clock.SetSync(plat::ClockSync::NotSynchronised);
  StartRecording();
  ASSERT_TRUE(sub.WaitLast(clockTopic, "clock not synchronised"));
  ASSERT_TRUE(sub.WaitLast(status, "recording"));
  clock.SetSync(plat::ClockSync::Synchronised);
  live.Tick();
  ASSERT_TRUE(sub.WaitLast(clockTopic, "clock synchronised"));
  TestSubscriber late(broker->port, {clockTopic});
  ASSERT_TRUE(late.WaitCount(clockTopic, 1));
  EXPECT_EQ(late.On(clockTopic)[0].payload, "clock synchronised");
  EXPECT_TRUE(late.On(clockTopic)[0].retained);
  EXPECT_EQ(Payloads(sub.On(status)), (std::vector<std::string>{"stopped", "recording"}));
  live.Stop();
}

TEST_F(Publishing, HomeAssistantDiscoveryWhenAskedFor) {
  ASSERT_TRUE(broker->Start()) << broker->Log();
  TestSubscriber sub(broker->port, {"homeassistant/#"});
  ASSERT_TRUE(sub.WaitSubscribed());
  MqttOptions o = Options();
  o.discovery = true;
  Publish(o);
  // The slash of test/meter has become an underscore, since a slash would split the id into two
  // topic levels.
  const std::string config = "homeassistant/sensor/test_meter/frequency/config";
  ASSERT_TRUE(sub.WaitCount(config, 1));
  std::string json = sub.Last(config);
  EXPECT_NE(json.find(R"("unit_of_measurement":"Hz")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("device_class":"frequency")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("state_topic":"test/meter/frequency")"), std::string::npos) << json;
  TestSubscriber late(broker->port, {"homeassistant/#"});
  ASSERT_TRUE(late.WaitCount(config, 1));
  EXPECT_TRUE(late.On(config)[0].retained);
}

// The live grid analysis: events with QoS 1, not kept; the grid time kept for those who
// come later; with discovery, a sensor for each.
TEST_F(Publishing, EventsAndGridTime) {
  ASSERT_TRUE(broker->Start()) << broker->Log();
  const std::string event = topic + "/event", gridTime = topic + "/gridtime";
  TestSubscriber sub(broker->port, {event, gridTime, "homeassistant/#"});
  ASSERT_TRUE(sub.WaitSubscribed());
  MqttOptions o = Options();
  o.discovery = true;
  Publish(o);
  publisher->PublishGridTime(R"({"deviation_s":0.5})");
  publisher->PublishEvent(R"({"delta_mhz":-100.000})");
  ASSERT_TRUE(sub.WaitLast(event, R"({"delta_mhz":-100.000})"));
  ASSERT_TRUE(sub.WaitLast(gridTime, R"({"deviation_s":0.5})"));
  for (const char* sensor : {"gridtime", "event"}) {
    const std::string config = "homeassistant/sensor/test_meter/" + std::string(sensor) + "/config";
    ASSERT_TRUE(sub.WaitCount(config, 1)) << config;
    const std::string json = sub.Last(config);
    EXPECT_NE(json.find("\"state_topic\":\"test/meter/" + std::string(sensor) + "\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find(sensor == std::string("gridtime") ? R"("unit_of_measurement":"s")"
                                                          : R"("unit_of_measurement":"mHz")"),
              std::string::npos)
        << json;
  }
  TestSubscriber late(broker->port, {event, gridTime});
  ASSERT_TRUE(late.WaitCount(gridTime, 1));
  EXPECT_TRUE(late.On(gridTime)[0].retained);
  EXPECT_EQ(late.Count(event), 0u);
}

TEST_F(Publishing, NoDiscoveryUnlessAskedFor) {
  ASSERT_TRUE(broker->Start()) << broker->Log();
  TestSubscriber sub(broker->port, {"#"});
  ASSERT_TRUE(sub.WaitSubscribed());
  Publish(Options());
  ASSERT_TRUE(sub.WaitLast(status, "stopped"));
  live.RemoveObserver(publisher.get());
  publisher.reset();
  // The offline status is the publisher's last word, so a discovery message would have arrived
  // before it and the count is final.
  ASSERT_TRUE(sub.WaitLast(status, "offline"));
  EXPECT_EQ(sub.Count("homeassistant/sensor/test_meter/frequency/config"), 0u);
}

// The broker goes away mid-recording and comes back: the log misses nothing, the newest
// values that fit the queue are published once it is back, the rest is counted, and the
// outage is told once when it begins and once when it ends.
TEST_F(Publishing, BrokerStoppedAndStartedAgain) {
  ASSERT_TRUE(broker->Start()) << broker->Log();
  // A subscriber whose session the broker keeps, so it misses nothing however soon the
  // publisher is back.
  TestSubscriber sub(broker->port, {values}, "tavrolin-test-subscriber");
  ASSERT_TRUE(sub.WaitSubscribed());
  MqttOptions o = Options();
  o.queueCapacity = 16;
  Publish(o);
  ASSERT_TRUE(WaitFor([&] { return publisher->Tally().connected; }));
  StartRecording();
  for (size_t n = 1; n <= 20; ++n) {  // no faster than the publisher takes them
    Feed(1);
    ASSERT_TRUE(sub.WaitCount(values, n));
  }

  broker->Stop();
  ASSERT_TRUE(WaitFor([&] { return !publisher->Tally().connected; }));
  ASSERT_TRUE(WaitFor([&] { return Outages().size() == 1; }));
  Feed(50);  // 20 to 69: the queue keeps 54 to 69
  EXPECT_EQ(publisher->Tally().dropped, 34u);

  ASSERT_TRUE(broker->Start()) << broker->Log();
  ASSERT_TRUE(sub.WaitCount(values, 36));
  ASSERT_TRUE(WaitFor([&] { return publisher->Tally().connected; }));
  Feed(10);
  ASSERT_TRUE(sub.WaitCount(values, 46));

  std::vector<std::string> expected = ExpectedRange(0, 20);
  for (const std::string& e : ExpectedRange(54, 80)) expected.push_back(e);
  EXPECT_EQ(Payloads(sub.On(values)), expected);
  ASSERT_TRUE(WaitFor([&] { return publisher->Tally().acknowledged == 46; }));
  MqttPublisher::Counts c = publisher->Tally();
  EXPECT_EQ(c.published, 46u);
  EXPECT_EQ(c.dropped, 34u);
  EXPECT_EQ(c.outages, 1u);
  ASSERT_EQ(Outages().size(), 1u);
  EXPECT_NE(Outages()[0].find("the connection to the broker at 127.0.0.1:" +
                              std::to_string(broker->port) + " was lost"),
            std::string::npos)
      << Outages()[0];
  ASSERT_EQ(Resumes().size(), 1u);
  EXPECT_NE(Resumes()[0].find("again; 34 values were dropped"), std::string::npos) << Resumes()[0];
  live.Stop();
  ExpectLogComplete();
}

// A broker that stops reading (its process stopped, its sockets open) fills the
// connection; the recorder goes on, the queue stays bounded, and once the broker reads
// again every value handed to the connection arrives, in order.
TEST_F(Publishing, SlowBrokerCostsTheRecordingNothing) {
  ASSERT_TRUE(broker->Start()) << broker->Log();
  TestSubscriber sub(broker->port, {values});
  ASSERT_TRUE(sub.WaitSubscribed());
  MqttOptions o = Options();
  o.queueCapacity = 64;
  o.keepAliveSeconds = 120;  // the connection outlives the pause
  Publish(o);
  StartRecording();
  Feed(1);
  ASSERT_TRUE(sub.WaitCount(values, 1));

  broker->Pause();
  // Each payload is 80 characters, so this is about 8 MB of text pushed at a connection nobody
  // reads. Once that is full, the queue of 64 fills and older values give way.
  Feed(100000);  // far more than the connection's buffers hold
  EXPECT_GT(publisher->Tally().dropped, 0u);
  broker->Resume();
  // The queue gives up its oldest values first, so the arrival of this newest line means that
  // everything still queued before it has gone out and the counts have settled.
  Feed(1);
  ASSERT_TRUE(sub.WaitLast(values, Expected(sent - 1)));

  MqttPublisher::Counts c = publisher->Tally();
  EXPECT_EQ(c.published + c.dropped, static_cast<uint64_t>(sent));
  EXPECT_EQ(c.outages, 0u);
  std::vector<std::string> got = Payloads(sub.On(values));
  EXPECT_EQ(got.size(), c.published);
  // In order: each message is a later line's than the one before.
  size_t next = 0;
  for (int i = 0; i < sent && next < got.size(); ++i)
    if (got[next] == Expected(i)) ++next;
  EXPECT_EQ(next, got.size());
  live.Stop();
  ExpectLogComplete();
}

// A program the test needs, or a skip that names it.
#define REQUIRE_PROGRAM(path, name)     \
  std::string path = FindProgram(name); \
  if (path.empty()) GTEST_SKIP() << name " is not installed; this test does not run."

// Runs a program to its end and gives its exit code. status starts at -1, which WIFEXITED does not
// take for a normal exit, so a program that could not be started gives -1, as does one killed by a
// signal.
int RunProgram(const std::vector<std::string>& argv, const std::string& log) {
  pid_t pid = Spawn(argv, log);
  int status = -1;
  if (pid > 0) waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A broker frozen (its process stopped) for longer than the keep-alive drops the
// connection with what it had not taken: the values are sent again after the reconnect,
// so the subscriber holds every value but those the report says were dropped.
TEST_F(Publishing, FrozenBrokerIsReportedTruly) {
  ASSERT_TRUE(broker->Start()) << broker->Log();
  TestSubscriber sub(broker->port, {values}, "tavrolin-test-frozen");
  ASSERT_TRUE(sub.WaitSubscribed());
  MqttOptions o = Options();
  // The keep-alive stays at the 5 seconds of Options, so the publisher gives up on the frozen
  // broker within the test's time limit.
  o.queueCapacity = 64;
  Publish(o);
  ASSERT_TRUE(WaitFor([&] { return publisher->Tally().connected; }));
  StartRecording();
  Feed(20);
  ASSERT_TRUE(sub.WaitCount(values, 20));

  broker->Pause();
  // Values go on at about the line's pace until the publisher gives the connection up.
  ASSERT_TRUE(WaitFor(
      [&] {
        // The condition itself feeds a line at each poll, so sent is not known in advance and the
        // checks below are relative to it.
        Feed(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !Outages().empty();
      },
      std::chrono::seconds(60)));
  Feed(100);  // while away: the outbox keeps the newest
  broker->Resume();
  ASSERT_TRUE(WaitFor([&] { return Resumes().size() == 1; })) << Outages()[0];
  ASSERT_TRUE(sub.WaitLast(values, Expected(sent - 1)));  // what was kept has gone
  Feed(5);
  ASSERT_TRUE(sub.WaitLast(values, Expected(sent - 1)));

  const std::string resumed = Resumes()[0];
  size_t at = resumed.find("again; ");
  ASSERT_NE(at, std::string::npos) << resumed;
  // The text sought is 7 characters long, and stoi stops after the digits: from "again; 34 values"
  // it reads 34.
  const int dropped = std::stoi(resumed.substr(at + 7));
  EXPECT_GT(dropped, 0) << resumed;
  // A value sent again after the reconnect may arrive twice, so received values are counted
  // without repeats. std::unique removes only neighbours, hence the sort.
  auto distinct = [&] {
    std::vector<std::string> got = Payloads(sub.On(values));
    std::sort(got.begin(), got.end());
    return static_cast<int>(std::unique(got.begin(), got.end()) - got.begin());
  };
  // Waits until received and dropped together reach the number sent; the equality after it then
  // rules out a value that arrived and was reported dropped too.
  EXPECT_TRUE(WaitFor([&] { return distinct() + dropped >= sent; }))
      << distinct() << " received, " << dropped << " reported dropped, of " << sent;
  EXPECT_EQ(distinct() + dropped, sent);
  EXPECT_EQ(publisher->Tally().dropped, static_cast<uint64_t>(dropped));
  std::vector<std::string> expected = ExpectedRange(0, sent);
  for (const std::string& p : Payloads(sub.On(values)))
    EXPECT_NE(std::find(expected.begin(), expected.end(), p), expected.end()) << p;
  live.Stop();
  ExpectLogComplete();
}

// The broker ended and started again while values come, three times: a value handed on
// as the connection went is sent again after the reconnect, so every value arrives and
// each resume says that none was dropped.
TEST_F(Publishing, BrokerRestartedWhileValuesComeCountsExactly) {
  ASSERT_TRUE(broker->Start()) << broker->Log();
  TestSubscriber sub(broker->port, {values}, "tavrolin-test-restarts");
  ASSERT_TRUE(sub.WaitSubscribed());
  MqttOptions o = Options();
  o.queueCapacity = 1000;  // nothing is dropped for want of room
  Publish(o);
  ASSERT_TRUE(WaitFor([&] { return publisher->Tally().connected; }));
  StartRecording();
  for (size_t round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    Feed(5);
    broker->Stop();
    // Values go on at about the line's pace until the publisher sees the broker gone.
    ASSERT_TRUE(WaitFor([&] {
      Feed(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return Outages().size() == round;
    }));
    Feed(5);
    ASSERT_TRUE(broker->Start()) << broker->Log();
    ASSERT_TRUE(WaitFor([&] { return Resumes().size() == round; }));
    EXPECT_NE(Resumes().back().find("again; 0 values were dropped"), std::string::npos)
        << Resumes().back();
  }
  Feed(1);
  auto distinct = [&] {
    std::vector<std::string> got = Payloads(sub.On(values));
    std::sort(got.begin(), got.end());
    return static_cast<int>(std::unique(got.begin(), got.end()) - got.begin());
  };
  EXPECT_TRUE(WaitFor([&] { return distinct() >= sent; })) << distinct() << " of " << sent;
  EXPECT_EQ(publisher->Tally().dropped, 0u);
  live.Stop();
  ExpectLogComplete();
}

// The end while the broker is frozen: the values it never acknowledged are said in the end
// note, and the grid analysis's messages are not among them.
TEST_F(Publishing, EndDuringAFrozenBrokerCountsTheValuesNeverAcknowledged) {
  ASSERT_TRUE(broker->Start()) << broker->Log();
  MqttOptions o = Options();
  o.keepAliveSeconds = 120;
  o.finishWait = std::chrono::milliseconds(300);
  Publish(o);
  ASSERT_TRUE(WaitFor([&] { return publisher->Tally().connected; }));
  StartRecording();
  Feed(3);
  ASSERT_TRUE(WaitFor([&] { return publisher->Tally().acknowledged == 3; }));
  broker->Pause();
  Feed(7);
  publisher->PublishGridTime("{\"grid_time_s\":0}");
  publisher->PublishEvent("{\"kind\":\"drop\"}");
  ASSERT_TRUE(WaitFor([&] { return publisher->Tally().published == 10; }));
  live.RemoveObserver(publisher.get());
  publisher.reset();
  broker->Resume();
  ASSERT_EQ(Outages().size(), 1u);
  EXPECT_NE(Outages()[0].find("MQTT: 7 values did not reach the broker"), std::string::npos)
      << Outages()[0];
}

// A publish call that fails costs its value, which is counted as dropped and said at the
// end.
TEST_F(Publishing, AFailedPublishCallIsCounted) {
  ASSERT_TRUE(broker->Start()) << broker->Log();
  TestSubscriber sub(broker->port, {values});
  ASSERT_TRUE(sub.WaitSubscribed());
  Publish(Options());
  ASSERT_TRUE(WaitFor([&] { return publisher->Tally().connected; }));
  StartRecording();
  Feed(2);
  ASSERT_TRUE(sub.WaitCount(values, 2));
  gRefusePublishes = 2;
  Feed(2);
  ASSERT_TRUE(WaitFor([&] { return publisher->Tally().dropped == 2; }));
  gRefusePublishes = 0;
  Feed(1);
  ASSERT_TRUE(sub.WaitCount(values, 3));
  EXPECT_EQ(Payloads(sub.On(values)),
            (std::vector<std::string>{Expected(0), Expected(1), Expected(4)}));
  // The subscriber may have a value before the publisher has counted it; once the broker
  // has acknowledged all three, the end note can only be about the two refused.
  ASSERT_TRUE(WaitFor([&] { return publisher->Tally().acknowledged == 3; }));
  EXPECT_EQ(publisher->Tally().published, 3u);
  live.RemoveObserver(publisher.get());
  publisher.reset();
  ASSERT_EQ(Outages().size(), 1u);
  EXPECT_NE(Outages()[0].find("MQTT: 2 values did not reach the broker"), std::string::npos)
      << Outages()[0];
}

// Each outage's note counts its own drops: a second outage while nothing is recorded
// drops nothing.
TEST_F(Publishing, EachResumeCountsItsOwnOutage) {
  ASSERT_TRUE(broker->Start()) << broker->Log();
  MqttOptions o = Options();
  o.queueCapacity = 16;
  Publish(o);
  ASSERT_TRUE(WaitFor([&] { return publisher->Tally().connected; }));
  StartRecording();
  broker->Stop();
  ASSERT_TRUE(WaitFor([&] { return Outages().size() == 1; }));
  Feed(50);
  ASSERT_TRUE(broker->Start()) << broker->Log();
  ASSERT_TRUE(WaitFor([&] { return Resumes().size() == 1; }));
  EXPECT_NE(Resumes()[0].find("again; 34 values were dropped"), std::string::npos) << Resumes()[0];
  // Nothing is fed from here on, so the second note must say 0; a running total would say 34
  // again.
  broker->Stop();
  ASSERT_TRUE(WaitFor([&] { return Outages().size() == 2; }));
  ASSERT_TRUE(broker->Start()) << broker->Log();
  ASSERT_TRUE(WaitFor([&] { return Resumes().size() == 2; }));
  EXPECT_NE(Resumes()[1].find("again; 0 values were dropped"), std::string::npos) << Resumes()[1];
}

// Attempts that fail come less and less often: the first six take at least the pauses
// between them (20, 40, 80, 160 ms, then 200 each), however fast each one fails, also
// when the broker refuses the login.
TEST_F(Publishing, FailedAttemptsBackOff) {
  REQUIRE_PROGRAM(passwd, "mosquitto_passwd");
  ASSERT_EQ(RunProgram({passwd, "-b", "-c", dir.File("broker/passwords"), "meter", "right"},
                       dir.File("passwd.log")),
            0);
  int authPort = broker->AddListener("allow_anonymous false\npassword_file " +
                                     dir.File("broker/passwords") + "\n");
  ASSERT_TRUE(broker->Start()) << broker->Log();
  dir.Write("wrong.pw", "wrong\n");
  const struct {
    const char* what;
    int port;
    bool login;
    const char* note;
  } cases[] = {
      {"nobody listening", FreePort(), false, "no connection to the broker at "},
      {"a refused login", authPort, true, "refused the connection (Connection Refused: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MqttOptions o = Options();
    o.port = c.port;
    if (c.login) {
      o.user = "meter";
      o.passwordFile = dir.File("wrong.pw");
    }
    auto begin = std::chrono::steady_clock::now();
    Publish(o);
    ASSERT_TRUE(WaitFor([&] { return publisher->Tally().attempts >= 6; }));
    // Five pauses lie between six attempts: 20 + 40 + 80 + 160 + 200 = 500 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
    ASSERT_EQ(Outages().size(), 1u);
    EXPECT_NE(Outages()[0].find(c.note), std::string::npos) << Outages()[0];
    if (c.login) {
      EXPECT_NE(Outages()[0].find("tried again, each time after a longer pause"), std::string::npos)
          << Outages()[0];
    }
    // Each case expects exactly one note, so the list is emptied, and only after the publisher is
    // gone, when no late note can be added.
    live.RemoveObserver(publisher.get());
    publisher.reset();
    std::lock_guard<std::mutex> lock(notesMutex_);
    outages_.clear();
  }
}

struct WrongBroker {
  const char* what;
  const char* host;
  int port;  // 0: nobody listens; -1: a listener that never answers
};

// GoogleTest finds this through the argument's type and prints the name of the case; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const WrongBroker& w, std::ostream* os) {
  *os << w.what;
}

class WrongBrokers : public Publishing, public ::testing::WithParamInterface<WrongBroker> {};

// However the broker is missing, recording goes on as without it, and the outage is told
// once however many attempts fail.
TEST_P(WrongBrokers, RecordingUnaffected) {
  const WrongBroker& w = GetParam();
  int silent = -1;
  MqttOptions o = Options();
  o.host = w.host;
  o.port = w.port;
  if (w.port == 0) o.port = FreePort();
  if (w.port == -1) {
    // A socket that listens but never accepts: the kernel completes the TCP connection by itself,
    // so connecting works and the broker's answer never comes. Binding to port 0 lets the kernel
    // choose a free port, which getsockname then reads back.
    silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len);
    listen(silent, 4);
    o.port = ntohs(a.sin_port);
  }
  Publish(o);
  StartRecording();
  Feed(200);
  // The long limit is for the silent listener, where an attempt does not fail at once but has to
  // wait for an answer first.
  ASSERT_TRUE(WaitFor([&] { return publisher->Tally().attempts >= 3; }, std::chrono::seconds(60)));
  Feed(200);
  MqttPublisher::Counts c = publisher->Tally();
  EXPECT_FALSE(c.connected);
  EXPECT_EQ(c.published, 0u);
  EXPECT_EQ(c.outages, 1u);
  ASSERT_EQ(Outages().size(), 1u);
  EXPECT_NE(
      Outages()[0].find("no connection to the broker at " + o.host + ":" + std::to_string(o.port)),
      std::string::npos)
      << Outages()[0];
  EXPECT_TRUE(Resumes().empty());
  live.Stop();
  ExpectLogComplete();
  live.RemoveObserver(publisher.get());
  publisher.reset();
  // Closed after the publisher is gone; closing it earlier would turn the case into one where
  // nobody listens.
  if (silent >= 0) close(silent);
}

// The lambda makes what a part of the test's name, where GoogleTest allows only letters, digits
// and underscores. Host names under .invalid are reserved and never resolve.
INSTANTIATE_TEST_SUITE_P(Publishing, WrongBrokers,
                         ::testing::Values(WrongBroker{"UnknownHost", "broker.invalid", 1883},
                                           WrongBroker{"NobodyListening", "127.0.0.1", 0},
                                           WrongBroker{"SilentListener", "127.0.0.1", -1}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Publishing, UserAndPasswordFromTheFile) {
  REQUIRE_PROGRAM(passwd, "mosquitto_passwd");
  const std::string secret = "c0rrect horse";
  ASSERT_EQ(RunProgram({passwd, "-b", "-c", dir.File("broker/passwords"), "meter", secret},
                       dir.File("passwd.log")),
            0);
  int authPort = broker->AddListener("allow_anonymous false\npassword_file " +
                                     dir.File("broker/passwords") + "\n");
  ASSERT_TRUE(broker->Start()) << broker->Log();
  // The subscriber uses the listener without a login and the publisher the other one; both belong
  // to the same broker, so the values cross over.
  TestSubscriber sub(broker->port, {values});
  ASSERT_TRUE(sub.WaitSubscribed());
  dir.Write("right.pw", secret + "\n");
  dir.Write("wrong.pw", "wrong horse\n");
  MqttOptions o = Options();
  o.port = authPort;
  o.user = "meter";

  o.passwordFile = dir.File("wrong.pw");
  Publish(o);
  ASSERT_TRUE(WaitFor([&] { return Outages().size() == 1; }));
  EXPECT_NE(Outages()[0].find("(Connection Refused: not authorised)."), std::string::npos)
      << Outages()[0];
  // Both passwords contain this word, so the note gives neither away.
  EXPECT_EQ(Outages()[0].find("horse"), std::string::npos) << Outages()[0];
  EXPECT_FALSE(publisher->Tally().connected);
  live.RemoveObserver(publisher.get());
  publisher.reset();

  o.passwordFile = dir.File("right.pw");
  Publish(o);
  StartRecording();
  Feed(5);
  ASSERT_TRUE(sub.WaitCount(values, 5));
  EXPECT_EQ(Payloads(sub.On(values)), ExpectedRange(0, 5));
  EXPECT_EQ(Outages().size(), 1u);
}

TEST_F(Publishing, OverTlsWhenACaFileIsSet) {
  REQUIRE_PROGRAM(openssl, "openssl");
  auto d = [&](const char* name) { return dir.File(name); };
  // The publisher connects to an address, not a name, and a client checks that address against
  // this extension of the certificate.
  dir.Write("san.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
  const std::string log = d("openssl.log");
  auto key = [&](const std::string& path) {
    return RunProgram(
        {openssl, "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", path}, log);
  };
  ASSERT_EQ(key(d("ca.key")), 0);
  ASSERT_EQ(key(d("other.key")), 0);
  ASSERT_EQ(key(d("server.key")), 0);
  // Two self-signed authorities: the first signs the broker's certificate below, the second has no
  // part in it and serves for the refusal.
  for (const char* ca : {"ca", "other"})
    ASSERT_EQ(
        RunProgram({openssl, "req", "-x509", "-new", "-key", d((std::string(ca) + ".key").c_str()),
                    "-out", d((std::string(ca) + ".pem").c_str()), "-days", "2", "-subj",
                    std::string("/CN=Tavrolin test ") + ca},
                   log),
        0);
  ASSERT_EQ(RunProgram({openssl, "req", "-new", "-key", d("server.key"), "-out", d("server.csr"),
                        "-subj", "/CN=127.0.0.1"},
                       log),
            0);
  ASSERT_EQ(RunProgram({openssl, "x509", "-req", "-in", d("server.csr"), "-CA", d("ca.pem"),
                        "-CAkey", d("ca.key"), "-CAcreateserial", "-out", d("server.pem"), "-days",
                        "2", "-extfile", d("san.ext")},
                       log),
            0);
  int tlsPort = broker->AddListener("allow_anonymous true\ncafile " + d("ca.pem") + "\ncertfile " +
                                    d("server.pem") + "\nkeyfile " + d("server.key") + "\n");
  ASSERT_TRUE(broker->Start()) << broker->Log();
  TestSubscriber sub(broker->port, {values});
  ASSERT_TRUE(sub.WaitSubscribed());
  MqttOptions o = Options();
  o.port = tlsPort;

  o.caFile = d("other.pem");  // a broker this CA did not sign is not trusted
  Publish(o);
  ASSERT_TRUE(WaitFor([&] { return Outages().size() == 1; }));
  EXPECT_NE(Outages()[0].find("(TLS: certificate verify failed)"), std::string::npos)
      << Outages()[0];
  EXPECT_FALSE(publisher->Tally().connected);
  live.RemoveObserver(publisher.get());
  publisher.reset();

  // The same listener with the right authority: only the CA file has changed, so it alone decides
  // between refusal and success.
  o.caFile = d("ca.pem");
  Publish(o);
  StartRecording();
  Feed(5);
  ASSERT_TRUE(sub.WaitCount(values, 5)) << broker->Log();
  EXPECT_EQ(Payloads(sub.On(values)), ExpectedRange(0, 5));
  EXPECT_EQ(Outages().size(), 1u);
}

}  // namespace
