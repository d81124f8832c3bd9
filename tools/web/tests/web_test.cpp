// The web page's parts that need no server: names of logs, addresses, credentials, the
// feed between the recorder and the streams, and the pages' escaping.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <thread>

#include "tests/support/tempdir.h"
#include "tools/web/api.h"
#include "tools/web/days.h"
#include "tools/web/feed.h"
#include "tools/web/httpoptions.h"
#include "tools/web/logfiles.h"
#include "tools/web/pages.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A monotonic clock the test moves. It stands long before the system's own, so that a
// stream's wait for one of its instants ends at once.
struct TestClock {
  Clock::time_point now = Clock::time_point{} - 24h;
  web::Feed::Clock Reading() {
    return [this] { return now; };
  }
};

// A frequency message as "<hz> <least> <greatest>".
std::string Figures(const web::FeedMessage& m) {
  char figures[64];
  std::snprintf(figures, sizeof figures, "%.3f %.3f %.3f", web::JsonNumber(m.data, "frequency_hz"),
                web::JsonNumber(m.data, "least_hz"), web::JsonNumber(m.data, "greatest_hz"));
  return figures;
}

// The refused names are near misses: a digit too few, a letter among the digits, a wrong
// separator, something before or after the pattern. "_.txt" checks that the suffix needs a digit,
// and the lower-case name that the head is compared exactly.
TEST(WebLogs, OnlyNamesOfTheLogPattern) {
  struct Case {
    const char* name;
    bool log;
  } cases[] = {
      {"NetzLog_20240315_140327.txt", true},
      {"NetzLog_20240315_140327_2.txt", true},
      {"NetzLog_20240315_140327_12.txt", true},
      {"NetzLog_20240315_140327_.txt", false},
      {"NetzLog_20240315_14032.txt", false},
      {"NetzLog_2024031a_140327.txt", false},
      {"NetzLog_20240315-140327.txt", false},
      {"NetzLog_20240315_140327.txt.bak", false},
      {"../NetzLog_20240315_140327.txt", false},
      {"/etc/NetzLog_20240315_140327.txt", false},
      {"NetzLog_20240315_140327_2a.txt", false},
      {"netzlog_20240315_140327.txt", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(web::IsLogName(c.name), c.log) << c.name;
}

// The link and the directory both bear proper log names, so only the check of the file type can
// keep them out.
TEST(WebLogs, TheFolderGivesItsOwnRegularLogsOnly) {
  TempDir dir;
  dir.Write("NetzLog_20240316_000000.txt", "16.03.2024 00:00:00\r\n20000\r\n");
  dir.Write("NetzLog_20240315_140327.txt", "15.03.2024 14:03:27\r\n20000\r\n");
  dir.Write("notes.txt", "x");
  TempDir other;
  other.Write("NetzLog_20240101_000000.txt", "01.01.2024 00:00:00\r\n");
  // The target is a regular file with a log's name; a check that followed links would accept it.
  std::filesystem::create_symlink(other.File("NetzLog_20240101_000000.txt"),
                                  dir.File("NetzLog_20240101_000000.txt"));
  std::filesystem::create_directory(dir.File("NetzLog_20240102_000000.txt"));

  web::LogFolder folder(dir.path);
  // The later log was written first, and the list must still come in the order of the starts.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"NetzLog_20240315_140327.txt",
                                                      "NetzLog_20240316_000000.txt"}));
  EXPECT_TRUE(folder.Find("NetzLog_20240315_140327.txt"));
  // The last name fits the pattern but has no file, so Find must give nothing for it as well.
  for (const char* refused : {"NetzLog_20240101_000000.txt", "NetzLog_20240102_000000.txt",
                              "notes.txt", "NetzLog_20240317_000000.txt"})
    EXPECT_FALSE(folder.Find(refused)) << refused;
}

TEST(WebLogs, ProductsFollowTheFile) {
  TempDir dir;
  dir.Write("NetzLog_20240315_140327.txt", "15.03.2024 14:03:27\r\n20000\r\n");
  web::LogProducts products;
  const auto log = dir.path / "NetzLog_20240315_140327.txt";
  std::string csv, error;
  ASSERT_TRUE(products.Csv(log, csv, error)) << error;
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "time,period_us,frequency_hz");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2);

  std::shared_ptr<const std::string> png = products.Image(log, error);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->substr(1, 3), "PNG");
  EXPECT_EQ(products.Image(log, error), png);  // unchanged: drawn once
  EXPECT_EQ(products.KeptImage(log), png);
  dir.Write("NetzLog_20240315_140327.txt", "15.03.2024 14:03:27\r\n20000\r\n20010\r\n");
  EXPECT_EQ(products.KeptImage(log), nullptr);  // a new size is a new chart
  ASSERT_TRUE(products.Csv(log, csv, error)) << error;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
  std::shared_ptr<const std::string> again = products.Image(log, error);
  ASSERT_TRUE(again);
  EXPECT_NE(again, png);  // drawn anew
}

// The refused rows cover both halves: ports out of range, signed, empty or with a leading zero,
// and hosts that are names, IPv6, empty, or have a part too large, too few parts or too many.
TEST(WebOptions, Addresses) {
  struct Case {
    const char* text;
    bool ok;
    const char* address;
    int port;
  } cases[] = {
      {"8080", true, "127.0.0.1", 8080},
      {"0", true, "127.0.0.1", 0},
      {"0.0.0.0:80", true, "0.0.0.0", 80},
      {"192.168.1.20:65535", true, "192.168.1.20", 65535},
      {"127.0.0.2:8080", true, "127.0.0.2", 8080},
      {"65536", false, "", 0},
      {"080", false, "", 0},
      {"-1", false, "", 0},
      {"host:80", false, "", 0},
      {"256.1.1.1:80", false, "", 0},
      {"1.2.3:80", false, "", 0},
      {"1.2.3.4.5:80", false, "", 0},
      {"[::1]:80", false, "", 0},
      {":80", false, "", 0},
      {"1.2.3.4:", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string address;
    // No accepted text gives -1, so the rows that expect port 0 show that it was really written.
    int port = -1;
    EXPECT_EQ(web::ParseHttpAddress(c.text, address, port), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(address, c.address) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
  EXPECT_TRUE(web::IsLoopback("127.0.0.1"));
  EXPECT_TRUE(web::IsLoopback("127.1.2.3"));
  EXPECT_FALSE(web::IsLoopback("0.0.0.0"));
  // 127 counts only as the first part.
  EXPECT_FALSE(web::IsLoopback("10.127.0.1"));
}

// The user name and colon are 9 bytes. The three passwords make 15, 11 and 10, which leaves no
// padding, one "=" and two.
TEST(WebOptions, Credentials) {
  // base64("tavrolin:secret"), as curl -u tavrolin:secret sends it.
  const std::string expected = web::BasicCredentials("secret");
  EXPECT_EQ(expected, "Basic dGF2cm9saW46c2VjcmV0");
  EXPECT_EQ(web::BasicCredentials("ab"), "Basic dGF2cm9saW46YWI=");
  EXPECT_EQ(web::BasicCredentials("a"), "Basic dGF2cm9saW46YQ==");
  EXPECT_TRUE(web::CredentialsMatch("Basic dGF2cm9saW46c2VjcmV0", expected));
  // Only the scheme may differ in case; the upper-case D below stands in the base64 part and is
  // refused.
  EXPECT_TRUE(web::CredentialsMatch("basic dGF2cm9saW46c2VjcmV0", expected));
  EXPECT_FALSE(web::CredentialsMatch("Basic dGF2cm9saW46c2VjcmV1", expected));
  // Starts with the whole expected header and is longer, so the length alone decides.
  EXPECT_FALSE(web::CredentialsMatch("Basic dGF2cm9saW46c2VjcmV0AA", expected));
  EXPECT_FALSE(web::CredentialsMatch("Basic DGF2cm9saW46c2VjcmV0", expected));
  EXPECT_FALSE(web::CredentialsMatch("", expected));
  EXPECT_FALSE(web::CredentialsMatch(nullptr, expected));
}

TEST(WebFeed, FullRateStreamsGetEveryMessageInOrder) {
  web::Feed feed("/dev/ttyUSB0", 8);
  web::Feed::Cursor cursor = feed.Follow(true);
  feed.ValueAccepted(45366.5, "20000", 50.0);
  feed.Put("gridtime", "{\"deviation_s\":0.5}");
  feed.Put("event", "{\"start\":\"a\",\"direction\":\"drop\"}");
  std::vector<web::FeedMessage> got;
  ASSERT_EQ(feed.Wait(cursor, got, Clock::now()), web::Feed::Read::Messages);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, "frequency");
  EXPECT_NE(got[0].data.find("\"frequency_hz\":50.000,\"period_us\":20000"), std::string::npos);
  EXPECT_EQ(got[1].type, "gridtime");
  EXPECT_EQ(got[2].type, "event");
  EXPECT_EQ(feed.Wait(cursor, got, Clock::now() + 10ms), web::Feed::Read::Timeout);

  web::Feed::Snapshot now = feed.Now();
  EXPECT_EQ(now.frequency, got[0].data);
  EXPECT_EQ(now.hz, 50.0);
  EXPECT_EQ(now.gridtime, "{\"deviation_s\":0.5}");
  EXPECT_EQ(now.events, std::vector<std::string>{"{\"start\":\"a\",\"direction\":\"drop\"}"});
  EXPECT_EQ(now.counts.drops, 1u);
  EXPECT_EQ(now.next, cursor.next);
}

// A page's stream: the values it reads together as one message, their last with their
// least and greatest, the newest grid time after it; a state or an event at once, after
// the values held.
TEST(WebFeed, AStreamOfAValueASecond) {
  const double second = 1.0 / 86400;
  const double t0 = 45366.5 + 0.1 * second;  // 12:00:00.100
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> values;  // when (s after t0), Hz
    bool stateAfter;
    // "frequency <hz> <least> <greatest>", "gridtime <deviation>", "status"
    std::vector<std::string> expected;
  } cases[] = {
      {"one value", {{0, 50.01}}, false, {"frequency 50.010 50.010 50.010", "gridtime 0"}},
      {"three in a second",
       {{0, 50.01}, {0.3, 49.98}, {0.6, 50.0}},
       false,
       {"frequency 50.000 49.980 50.010", "gridtime 0.6"}},
      {"a state ends the second",
       {{0, 50.01}},
       true,
       {"frequency 50.010 50.010 50.010", "gridtime 0", "status"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestClock clock;
    web::Feed feed("/dev/ttyUSB0", 4096, clock.Reading());
    web::Feed::Cursor cursor = feed.Follow(false);
    for (const auto& [at, hz] : c.values) {
      feed.ValueAccepted(t0 + at * second, "20000", hz);
      feed.Put("gridtime", "{\"deviation_s\":" + std::to_string(at) + "}");
    }
    if (c.stateAfter) feed.StatusChanged(RecordingStatus::WaitingForDevice);
    std::vector<web::FeedMessage> got;
    ASSERT_EQ(feed.Wait(cursor, got, clock.now), web::Feed::Read::Messages);
    std::vector<std::string> seen;
    for (const web::FeedMessage& m : got) {
      std::string text = m.type;
      if (m.type == "frequency") {
        text += " " + Figures(m);
      } else if (m.type == "gridtime") {
        char figure[32];
        std::snprintf(figure, sizeof figure, " %g", web::JsonNumber(m.data, "deviation_s"));
        text += figure;
      }
      seen.push_back(text);
    }
    EXPECT_EQ(seen, c.expected);
    clock.now += 2s;
    EXPECT_EQ(feed.Wait(cursor, got, clock.now), web::Feed::Read::Timeout);
  }
}

// A page's stream in time: a value after a second without one goes at once (a little
// early too), faster ones are held and go together when the second since the last
// message is over, also when no value comes after them. Each message carries the last
// value held with the least and greatest of all it stands for.
TEST(WebFeed, AValueASecondGoesAtOnceAndFasterOnesAreHeld) {
  struct Case {
    const char* name;
    std::vector<int> arrivals;  // ms after the first
    // "<ms sent> <hz> <least> <greatest>"
    std::vector<std::string> expected;
  } cases[] = {
      {"one a second",
       {0, 1000, 2000},
       {"0 50.000 50.000 50.000", "1000 50.001 50.001 50.001", "2000 50.002 50.002 50.002"}},
      {"a little early or late",
       {0, 970, 2020, 2990},
       {"0 50.000 50.000 50.000", "970 50.001 50.001 50.001", "2020 50.002 50.002 50.002",
        "2990 50.003 50.003 50.003"}},
      {"two close together, then none",
       {0, 300},
       {"0 50.000 50.000 50.000", "1000 50.001 50.001 50.001"}},
      {"held ones are not sent early",
       {0, 500, 960},
       {"0 50.000 50.000 50.000", "1000 50.002 50.001 50.002"}},
      {"ten a second",
       {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500},
       {"0 50.000 50.000 50.000", "1000 50.010 50.001 50.010", "2000 50.015 50.011 50.015"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestClock clock;
    const Clock::time_point t0 = clock.now;
    web::Feed feed("/dev/ttyUSB0", 4096, clock.Reading());
    web::Feed::Cursor cursor = feed.Follow(false);
    std::vector<std::string> seen;
    auto read = [&] {
      std::vector<web::FeedMessage> got;
      while (feed.Wait(cursor, got, clock.now) == web::Feed::Read::Messages) {
      }
      for (const web::FeedMessage& m : got)
        seen.push_back(std::to_string((clock.now - t0) / 1ms) + " " + Figures(m));
    };
    // The stream reads at once after each value and every 10 ms between them.
    size_t i = 0;
    for (int ms = 0; ms <= 4000; ms += 10) {
      clock.now = t0 + std::chrono::milliseconds(ms);
      for (; i < c.arrivals.size() && c.arrivals[i] <= ms; ++i) {
        ASSERT_EQ(c.arrivals[i], ms) << "arrivals on the 10 ms";
        feed.ValueAccepted(45366.5 + ms / 86400000.0, "20000", 50.0 + 0.001 * double(i));
        read();
      }
      read();
    }
    EXPECT_EQ(seen, c.expected);
  }
}

TEST(WebFeed, AReaderThatFallsBehindIsToldSo) {
  for (bool full : {true, false}) {
    web::Feed feed("/dev/ttyUSB0", 4);
    web::Feed::Cursor cursor = feed.Follow(full);
    for (int i = 0; i < 5; ++i) feed.Put("event", "{}");
    std::vector<web::FeedMessage> got;
    EXPECT_EQ(feed.Wait(cursor, got, Clock::now()), web::Feed::Read::Behind) << full;
    EXPECT_TRUE(got.empty());
  }
}

TEST(WebFeed, StatesCountsAndTheLastEvents) {
  web::Feed feed("/dev/ttyUSB0");
  EXPECT_NE(feed.Now().status.find("\"status\":\"stopped\""), std::string::npos);
  feed.StatusChanged(RecordingStatus::WaitingForDevice);
  const std::string status = feed.Now().status;
  EXPECT_EQ(feed.Now().state, RecordingStatus::WaitingForDevice);
  EXPECT_NE(status.find("\"status\":\"waiting for device\""), std::string::npos);
  EXPECT_NE(status.find("\"text\":\"waiting for /dev/ttyUSB0 since "), std::string::npos);
  EXPECT_EQ(feed.Now().log, "");
  RecordingObserver& observer = feed;
  observer.LogStarted("NetzLog_20240315_140327.txt", "15.03.2024 14:03:27");
  EXPECT_EQ(feed.Now().log, "NetzLog_20240315_140327.txt");
  for (int i = 0; i < 12; ++i)
    feed.Put("event", std::string("{\"direction\":\"") + (i % 3 ? "drop" : "rise") +
                          "\",\"n\":" + std::to_string(i) + "}");
  const std::vector<std::string> events = feed.Now().events;
  ASSERT_EQ(events.size(), web::Feed::kLastEvents);
  EXPECT_EQ(web::JsonNumber(events.front(), "n"), 2);
  EXPECT_EQ(web::JsonNumber(events.back(), "n"), 11);
  EXPECT_EQ(feed.Now().counts.rises, 4u);
  EXPECT_EQ(feed.Now().counts.drops, 8u);

  // The recorder tells a logged value right after it accepted it; one that it does not
  // tell was lost to the log, counted once the next message comes.
  observer.ValueAccepted(45366.5, "20000", 50.0);
  observer.ValueLogged("20000", 50.0, 0);
  observer.ValueAccepted(45366.5, "20000", 50.0);
  observer.ValueAccepted(45366.5, "20000", 50.0);
  observer.ValueLogged("20000", 50.0, 0);
  observer.ValueRefused(RefusedLine::Gate);
  observer.ValueRefused(RefusedLine::Unreadable);
  observer.ValueRefused(RefusedLine::Unreadable);
  observer.RecordingEnded("the other end closed");
  const web::Feed::Counts counts = feed.Now().counts;
  EXPECT_EQ(counts.logged, 2u);
  EXPECT_EQ(counts.notLogged, 1u);
  EXPECT_EQ(counts.gated, 1u);
  EXPECT_EQ(counts.unreadable, 2u);
  EXPECT_EQ(web::JsonField(feed.Now().status, "text"), "\"stopped: the other end closed\"");
  observer.ClockNoted("clock not synchronised");
  EXPECT_EQ(web::JsonField(feed.Now().note, "text"), "\"clock not synchronised\"");
}

TEST(WebFeed, StreamsAreCountedAndWaitsEndAtClose) {
  web::Feed feed("/dev/ttyUSB0");
  // At most a few from one client, and at most kMaxStreams in all.
  for (size_t i = 0; i < web::Feed::kMaxStreamsPerClient; ++i) ASSERT_TRUE(feed.Join("10.0.0.1"));
  EXPECT_FALSE(feed.Join("10.0.0.1"));
  feed.Leave("10.0.0.1");
  EXPECT_TRUE(feed.Join("10.0.0.1"));
  size_t open = web::Feed::kMaxStreamsPerClient;
  for (int client = 2; open < web::Feed::kMaxStreams; ++client, ++open)
    ASSERT_TRUE(feed.Join("10.0.0." + std::to_string(client % 6 + 2)));
  EXPECT_FALSE(feed.Join("10.0.0.99"));
  feed.Leave("10.0.0.99");  // not one of them: changes nothing
  EXPECT_FALSE(feed.Join("10.0.0.99"));
  feed.Leave("10.0.0.1");
  EXPECT_TRUE(feed.Join("10.0.0.99"));

  for (bool full : {true, false}) {
    web::Feed::Read read = web::Feed::Read::Messages;
    web::Feed other("/dev/ttyUSB0");
    std::thread reader([&] {
      web::Feed::Cursor cursor = other.Follow(full);
      std::vector<web::FeedMessage> got;
      read = other.Wait(cursor, got, Clock::now() + 60s);
    });
    std::this_thread::sleep_for(20ms);  // the reader may or may not wait yet: both must end
    other.Close();
    reader.join();
    EXPECT_EQ(read, web::Feed::Read::Closed);
    EXPECT_FALSE(other.Join("10.0.0.1"));
  }
}

// Streams on threads of their own, woken by the recorder's messages, each get every
// message in order while the recorder puts them; streams of a value a second get the
// values as few messages whose least and greatest cover all, the last value last.
TEST(WebFeed, ManyStreamsFollowTheRecorder) {
  constexpr int kValues = 2000, kReaders = 8;
  web::Feed feed("/dev/ttyUSB0", kValues * 2);
  std::vector<std::vector<uint64_t>> got(kReaders);
  std::vector<std::vector<web::FeedMessage>> summaries(kReaders);
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    const bool full = r % 2 == 0;
    readers.emplace_back([&, r, full, cursor = feed.Follow(full)]() mutable {
      std::vector<web::FeedMessage> batch;
      auto last = [&] {
        return !summaries[r].empty() &&
               web::JsonNumber(summaries[r].back().data, "period_us") == 20000 + kValues - 1;
      };
      while (full ? got[r].size() < kValues : !last()) {
        batch.clear();
        // Held values go a second after the last sent, woken by the feed, not by the
        // end of the stream's own wait.
        const Clock::time_point until = Clock::now() + 30s;
        if (feed.Wait(cursor, batch, until) != web::Feed::Read::Messages) return;
        if (Clock::now() >= until) return;
        for (const web::FeedMessage& m : batch) {
          if (full) got[r].push_back(m.id);
          if (!full && m.type == "frequency") summaries[r].push_back(m);
        }
      }
    });
  }
  const uint64_t first = feed.Now().next;
  // Each value its own period and frequency: 50 Hz and up by a mHz a value.
  for (int i = 0; i < kValues; ++i)
    feed.ValueAccepted(45366.5 + i / 864000.0, std::to_string(20000 + i), 50.0 + 0.001 * i);
  for (std::thread& t : readers) t.join();
  for (int r = 0; r < kReaders; ++r) {
    if (r % 2 == 0) {
      ASSERT_EQ(got[r].size(), size_t(kValues));
      for (int i = 0; i < kValues; ++i) ASSERT_EQ(got[r][size_t(i)], first + uint64_t(i));
    } else {
      // Each message stands for the values after the one before it, up to its own.
      double least = 50.0;
      ASSERT_FALSE(summaries[r].empty());
      for (const web::FeedMessage& m : summaries[r]) {
        EXPECT_NEAR(web::JsonNumber(m.data, "least_hz"), least, 1e-9) << m.data;
        EXPECT_EQ(web::JsonNumber(m.data, "greatest_hz"), web::JsonNumber(m.data, "frequency_hz"));
        least = web::JsonNumber(m.data, "frequency_hz") + 0.001;
      }
      EXPECT_NEAR(least, 50.0 + 0.001 * kValues, 1e-9);
    }
  }
}

// The zone of Central Europe, as a recorder in Germany has it, for the tests of local days.
class CentralEurope : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    if (tz) before_ = tz;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    if (had_)
      setenv("TZ", before_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string before_;
};

TEST_F(CentralEurope, InstantsAndDatesAreReadStrictly) {
  analysis::Zone zone = analysis::Zone::System();
  struct Case {
    const char* text;
    std::optional<int64_t> utc;
  } cases[] = {
      {"2024-03-15T14:03:27Z", 1710511407},
      {"2024-03-15T14:03:27+01:00", 1710507807},
      {"2024-03-15T14:03:27 01:00", 1710507807},  // the "+" a query makes a space
      {"2024-03-15T14:03:27.250-02:30", 1710520407},
      {"2024-03-15T14:03:27", 1710507807},  // the recorder's local time: CET
      {"2024-07-15T14:03:27", 1721045007},  // and CEST
      {"2024-03-15", std::nullopt},
      {"2024-03-15T24:00:00Z", std::nullopt},
      {"2024-03-15T14:60:00Z", std::nullopt},
      {"2024-03-15T14:03:27+1:00", std::nullopt},
      {"2024-03-15T14:03:27+01:00x", std::nullopt},
      {"2024-03-15T14:03:27.25Z", std::nullopt},
      {"2024-02-30T00:00:00Z", std::nullopt},
      {"2024-03-15t14:03:27Z", std::nullopt},
      {"1710511407", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(web::ParseInstant(c.text, zone), c.utc) << c.text;
  for (const char* bad : {"2024-13-01", "2023-02-29", "2024-04-31", "24-03-15", "2024-3-15",
                          "1969-12-31", "2024-03-15 "})
    EXPECT_FALSE(web::ParseDate(bad)) << bad;
  ASSERT_TRUE(web::ParseDate("2024-02-29"));
  EXPECT_EQ(web::DateText(*web::ParseDate("2024-02-29")), "2024-02-29");
}

TEST(WebApi, QueriesAreReadStrictly) {
  struct Case {
    const char* query;
    const char* error;  // a part of it; "" for none
    std::map<std::string, std::string> values;
  } cases[] = {
      {"", "", {}},
      {"date=2024-03-15&format=csv", "", {{"date", "2024-03-15"}, {"format", "csv"}}},
      {"since=2024-03-15T00:00:00%2B01:00", "", {{"since", "2024-03-15T00:00:00+01:00"}}},
      {"since=a+b", "", {{"since", "a b"}}},
      {"date", "", {{"date", ""}}},
      {"date=1&date=2", "given twice", {}},
      {"x=1", "unknown parameter \"x\"; it takes date, format, since", {}},
      {"a%3Db=1", "unknown parameter \"a=b\"", {}},
      {"date=%2", "%-escape", {}},
      {"date=%zz", "%-escape", {}},
  };
  for (const Case& c : cases) {
    const web::Query q = web::ParseQuery(c.query, {"date", "format", "since"});
    if (*c.error) {
      EXPECT_NE(q.error.find(c.error), std::string::npos) << c.query << ": " << q.error;
      continue;
    }
    EXPECT_EQ(q.error, "") << c.query;
    EXPECT_EQ(q.values, c.values) << c.query;
  }
  EXPECT_NE(web::ParseQuery("x=1", {}).error.find("takes none"), std::string::npos);
}

// A log begun before midnight and one after it: each local day holds its own seconds,
// the later log's where both have one, as the analysis settles them.
TEST_F(CentralEurope, ADayHoldsItsOwnSecondsOfEveryLog) {
  TempDir dir;
  dir.Write("NetzLog_20240314_235958.txt",
            "14.03.2024 23:59:58\r\n20000\r\n20001\r\n20002\r\n20003\r\n20004\r\n");
  dir.Write("NetzLog_20240315_000001.txt", "15.03.2024 00:00:01\r\n19990\r\n19991\r\n");
  web::DayReader reader(dir.path);
  ASSERT_EQ(reader.Days().size(), 2u);
  EXPECT_EQ(web::DateText(reader.Days()[0]), "2024-03-15");
  const int64_t midnight = 1710457200;  // 2024-03-15 00:00 CET
  auto before = reader.Day(*web::ParseDate("2024-03-14"));
  auto day = reader.Day(*web::ParseDate("2024-03-15"));
  ASSERT_FALSE(before->values.empty());
  ASSERT_FALSE(day->values.empty());
  for (const web::DayValue& v : before->values) EXPECT_LT(v.second, midnight);
  std::vector<int32_t> periods;
  for (size_t i = 0; i < day->values.size(); ++i) {
    EXPECT_GE(day->values[i].second, midnight);
    if (i) {
      EXPECT_EQ(day->values[i].second, day->values[i - 1].second + 1);
    }
    periods.push_back(day->values[i].period);
  }
  // The later log's two values, and nothing of the earlier log after them.
  ASSERT_GE(periods.size(), 2u);
  EXPECT_EQ(std::vector<int32_t>(periods.end() - 2, periods.end()),
            (std::vector<int32_t>{19990, 19991}));
  // Five seconds in all: the earlier log's five, the last two of them the later log's.
  EXPECT_EQ(before->values.size() + day->values.size(), 5u);
  ASSERT_TRUE(day->quality);
  EXPECT_EQ(day->quality->values, int64_t(day->values.size()));
  EXPECT_EQ(reader.Day(*web::ParseDate("2024-03-15")), day);  // kept while the logs are
  dir.Write("NetzLog_20240315_000001.txt", "15.03.2024 00:00:01\r\n19990\r\n");
  EXPECT_NE(reader.Day(*web::ParseDate("2024-03-15")), day);  // read anew
  // CSV as the tool prints it; JSON the same values.
  const std::string csv = web::DayCsv(*day);
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "time,period_us,frequency_hz");
  EXPECT_NE(csv.find("\n2024-03-15T00:00:01+01:00,19990,"), std::string::npos) << csv;
  EXPECT_NE(web::DayJson(*day).find("[1710457201,"), std::string::npos);
  EXPECT_EQ(web::DayJson(*day, midnight + 2).find("[1710457201,"), std::string::npos);
}

// The input holds all five characters that HtmlEscape replaces, each of them once.
TEST(WebPages, TextsAreEscaped) {
  EXPECT_EQ(web::HtmlEscape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
  // The host appears in both the title and the heading; the search for the raw text covers the
  // two.
  const std::string page = web::LivePage("<host>");
  EXPECT_EQ(page.find("<host>"), std::string::npos);
  EXPECT_NE(page.find("&lt;host&gt;"), std::string::npos);
  // No script or style inside the page: the policy allows only the program's own files.
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("style="), std::string::npos);
  EXPECT_EQ(page.find("<style"), std::string::npos);
  // With no "http" anywhere in the page, it can hold no full web address of another site.
  EXPECT_EQ(page.find("http"), std::string::npos);
}

}  // namespace
