// The web page's parts that need no server: names of logs, addresses, credentials, the
// feed between the recorder and the streams, and the pages' escaping.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/tempdir.h"
#include "tools/web/feed.h"
#include "tools/web/httpoptions.h"
#include "tools/web/logfiles.h"
#include "tools/web/pages.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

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

// One LogProducts is used throughout, so the later calls meet what the earlier ones kept.
TEST(WebLogs, ProductsFollowTheFile) {
  TempDir dir;
  dir.Write("NetzLog_20240315_140327.txt", "15.03.2024 14:03:27\r\n20000\r\n");
  web::LogProducts products;
  const auto log = dir.path / "NetzLog_20240315_140327.txt";
  web::TableRow row = products.Stats(log);
  ASSERT_EQ(row.error, "");
  ASSERT_EQ(row.header.size(), row.cells.size());
  EXPECT_EQ(row.header[0], "file");
  EXPECT_EQ(row.cells[0], "NetzLog_20240315_140327.txt");
  EXPECT_EQ(row.cells[3], "1");
  dir.Write("NetzLog_20240315_140327.txt", "15.03.2024 14:03:27\r\n20000\r\n20010\r\n");
  // The file grows from 28 to 35 bytes, so the versions differ even if both writes get the same
  // time. Column 3 counts the values.
  EXPECT_EQ(products.Stats(log).cells[3], "2");  // a new size is a new row

  std::string csv, error;
  ASSERT_TRUE(products.Csv(log, csv, error)) << error;
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "time,period_us,frequency_hz");
  // Three newlines: the header and two values.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);

  web::TableRow quality = products.Quality(log);
  ASSERT_EQ(quality.error, "");
  ASSERT_EQ(quality.header.size(), quality.cells.size());
  EXPECT_EQ(quality.header[0], "period");
  EXPECT_EQ(quality.cells[0], "2024-03-15");
  EXPECT_EQ(quality.cells[1], "2");  // values

  std::shared_ptr<const std::string> png = products.Image(log, error);
  ASSERT_TRUE(png);
  // A PNG starts with the byte 0x89 and then these three letters.
  EXPECT_EQ(png->substr(1, 3), "PNG");
  // Compares the pointers and not the bytes: an equal pointer means that the kept string was
  // handed out again.
  EXPECT_EQ(products.Image(log, error), png);  // unchanged: drawn once

  dir.Write("NetzLog_20240315_140327.txt", "15.03.2024 14:03:27\r\n2x000\r\n");
  // Back to 28 bytes with a value that is no number: the row kept for 35 bytes must not be
  // returned in its place.
  EXPECT_NE(products.Stats(log).error, "");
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

TEST(WebFeed, StreamsGetEveryMessageInOrder) {
  web::Feed feed("/dev/ttyUSB0", 8);
  // The position from which this reader wants messages; Wait moves it on past those it hands over.
  uint64_t next = feed.Now().next;
  feed.ValueAccepted(45366.5, "20000", 50.0);
  feed.Put("gridtime", "{\"deviation_s\":0.5}");
  feed.Put("event", "{\"start\":\"a\"}");
  std::vector<web::FeedMessage> got;
  // The deadline has already come, yet messages that are waiting must still be delivered.
  ASSERT_EQ(feed.Wait(next, got, Clock::now()), web::Feed::Read::Messages);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, "frequency");
  EXPECT_NE(got[0].data.find("\"frequency_hz\":50.000,\"period_us\":20000"), std::string::npos);
  EXPECT_EQ(got[1].type, "gridtime");
  EXPECT_EQ(got[2].type, "event");
  // The three are not given twice: nothing is left after `next`, so the wait runs out. `got` must
  // keep its content, as its first message is read again below.
  EXPECT_EQ(feed.Wait(next, got, Clock::now() + 10ms), web::Feed::Read::Timeout);

  web::Feed::Snapshot now = feed.Now();
  EXPECT_EQ(now.frequency, got[0].data);
  EXPECT_EQ(now.gridtime, "{\"deviation_s\":0.5}");
  EXPECT_EQ(now.events, std::vector<std::string>{"{\"start\":\"a\"}"});
  // A stream that starts from this snapshot goes on exactly where this reader stands, with no gap
  // and no repeat.
  EXPECT_EQ(now.next, next);
}

// Five values against the 4 given to the constructor: the reader's place has been overtaken, and
// it must learn this and not silently miss one.
TEST(WebFeed, AReaderThatFallsBehindIsToldSo) {
  web::Feed feed("/dev/ttyUSB0", 4);
  uint64_t next = feed.Now().next;
  for (int i = 0; i < 5; ++i) feed.ValueAccepted(45366.5, "20000", 50.0);
  std::vector<web::FeedMessage> got;
  EXPECT_EQ(feed.Wait(next, got, Clock::now()), web::Feed::Read::Behind);
  // No partial delivery comes with Behind.
  EXPECT_TRUE(got.empty());
}

TEST(WebFeed, StatesAndTheLastEvents) {
  web::Feed feed("/dev/ttyUSB0");
  EXPECT_NE(feed.Now().status.find("\"status\":\"stopped\""), std::string::npos);
  feed.StatusChanged(RecordingStatus::WaitingForDevice);
  const std::string status = feed.Now().status;
  EXPECT_NE(status.find("\"status\":\"waiting for device\""), std::string::npos);
  // The text is checked only up to "since ", because the time after it changes from run to run.
  EXPECT_NE(status.find("\"text\":\"waiting for /dev/ttyUSB0 since "), std::string::npos);
  EXPECT_EQ(feed.Now().log, "");
  RecordingObserver& observer = feed;
  observer.LogStarted("NetzLog_20240315_140327.txt", "15.03.2024 14:03:27");
  EXPECT_EQ(feed.Now().log, "NetzLog_20240315_140327.txt");
  // Events 0 to 11 are put and 2 to 11 remain, so kLastEvents has to be 10, the number of items
  // the page's script keeps in its list.
  for (int i = 0; i < 12; ++i) feed.Put("event", std::to_string(i));
  const std::vector<std::string> events = feed.Now().events;
  ASSERT_EQ(events.size(), web::Feed::kLastEvents);
  EXPECT_EQ(events.front(), "2");
  EXPECT_EQ(events.back(), "11");
}

TEST(WebFeed, StreamsAreCountedAndWaitsEndAtClose) {
  web::Feed feed("/dev/ttyUSB0");
  // Takes every place; the next Join is refused until one Leave gives a place back.
  for (size_t i = 0; i < web::Feed::kMaxStreams; ++i) ASSERT_TRUE(feed.Join());
  EXPECT_FALSE(feed.Join());
  feed.Leave();
  EXPECT_TRUE(feed.Join());

  // Starts as a value other than Closed, so the check at the end cannot pass by itself. It is read
  // only after join, so it needs no lock.
  web::Feed::Read read = web::Feed::Read::Messages;
  std::thread reader([&] {
    uint64_t next = feed.Now().next;
    std::vector<web::FeedMessage> got;
    // The deadline is far beyond the length of the test, so Closed must come from Close and not
    // from time running out.
    read = feed.Wait(next, got, Clock::now() + 60s);
  });
  std::this_thread::sleep_for(20ms);  // the reader may or may not wait yet: both must end
  feed.Close();
  reader.join();
  EXPECT_EQ(read, web::Feed::Read::Closed);
  EXPECT_FALSE(feed.Join());
}

// Streams on threads of their own, woken by the feed's waker, each get every message in
// order while the recorder puts them.
TEST(WebFeed, ManyStreamsFollowTheRecorder) {
  // kReaders must not exceed Feed::kMaxStreams, or a Join below fails.
  constexpr int kValues = 2000, kReaders = 8;
  // Room for 4000 messages while 2000 are put, so that even a reader that starts late does not
  // fall behind.
  web::Feed feed("/dev/ttyUSB0", kValues * 2);
  std::vector<std::vector<uint64_t>> got(kReaders);
  std::vector<std::thread> readers;
  // Taken before any thread starts and before the first Put, so all readers expect the same ids.
  uint64_t first = feed.Now().next;
  for (int r = 0; r < kReaders; ++r) {
    ASSERT_TRUE(feed.Join());
    // r is captured by value because the loop changes it. Each thread appends only to its own
    // got[r], and the outer vector keeps its size, so no lock is needed.
    readers.emplace_back([&, r] {
      uint64_t next = first;
      std::vector<web::FeedMessage> batch;
      while (got[r].size() < kValues) {
        batch.clear();
        // On a timeout or any other result the thread ends with too few ids, and the size check
        // below reports it in place of a hang.
        if (feed.Wait(next, batch, Clock::now() + 30s) != web::Feed::Read::Messages) return;
        for (const web::FeedMessage& m : batch) got[r].push_back(m.id);
      }
    });
  }
  for (int i = 0; i < kValues; ++i) feed.Put("gridtime", std::to_string(i));
  for (std::thread& t : readers) t.join();
  for (const std::vector<uint64_t>& ids : got) {
    ASSERT_EQ(ids.size(), size_t(kValues));
    // The ids must run on without a gap: message i has the id first + i.
    for (int i = 0; i < kValues; ++i) ASSERT_EQ(ids[size_t(i)], first + uint64_t(i));
  }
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
