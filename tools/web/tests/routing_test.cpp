// The web page's server over a real loopback connection: what each request is answered
// with, with and without a password, and a stream whose client falls behind.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "tests/support/httpclient.h"
#include "tests/support/tempdir.h"
#include "tools/web/feed.h"
#include "tools/web/httpoptions.h"
#include "tools/web/webserver.h"

namespace {

constexpr char kPassword[] = "s3cret pass";

class Server {
 public:
  // A server on a free loopback port over an empty log folder; with a password when
  // `password` is not empty.
  explicit Server(const std::string& password = "", size_t feedCapacity = 4096)
      : feed_("/dev/ttyUSB0", feedCapacity) {
    web::HttpOptions o;
    o.enabled = true;
    if (!password.empty()) {
      dir_.Write("password", password + "\n");
      o.passwordFile = dir_.File("password");
    }
    server_ = std::make_unique<web::WebServer>(o, feed_, dir_.File("logs"), "test-host");
  }
  int Port() const { return server_->Port(); }
  web::Feed& Feed() { return feed_; }

 private:
  TempDir dir_;
  web::Feed feed_;
  std::unique_ptr<web::WebServer> server_;
};

std::string Request(const std::string& method, const std::string& path,
                    const std::string& password) {
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: test\r\n";
  if (!password.empty()) request += "Authorization: " + web::BasicCredentials(password) + "\r\n";
  return request + "\r\n";
}

struct RouteCase {
  const char* what;
  bool guarded;        // the server has a password
  const char* method;  // GET, HEAD, POST
  const char* path;
  const char* password;  // sent with the request; "" for none
  int status;
  const char* header;  // a header line the answer must have; "" for none
  const char* body;    // a part of the body; nullptr: the body must be empty
};

const RouteCase kRoutes[] = {
    {"the live page", false, "GET", "/", "", 200, "Content-Type: text/html; charset=utf-8",
     "<!DOCTYPE html>"},
    {"the live page's head", false, "HEAD", "/", "", 200, "Content-Type: text/html; charset=utf-8",
     nullptr},
    {"the script", false, "GET", "/app.js", "", 200, "Content-Type: text/javascript; charset=utf-8",
     "use strict"},
    {"the style", false, "GET", "/style.css", "", 200, "Content-Type: text/css; charset=utf-8", ""},
    {"the icon", false, "GET", "/icon.svg", "", 200, "Cache-Control: max-age=86400", "<svg"},
    {"the logs of an empty folder", false, "GET", "/logs", "", 200,
     "Content-Type: text/html; charset=utf-8", "No logs in the recorder's folder yet."},
    {"the logs' head", false, "HEAD", "/logs", "", 200, "", nullptr},
    {"the stream's head", false, "HEAD", "/stream", "", 200, "Content-Type: text/event-stream",
     nullptr},
    {"an unknown page", false, "GET", "/nope", "", 404, "", "No such page."},
    {"an unknown page's head", false, "HEAD", "/nope", "", 404, "", nullptr},
    {"a path through a parent", false, "GET", "/logs/../app.js", "", 404, "", "No such log."},
    {"a log that is no log", false, "GET", "/logs/notes.csv", "", 404, "", "No such log."},
    {"the chart before any log", false, "GET", "/chart.png", "", 404, "",
     "No log is being written."},
    {"the state now", false, "GET", "/api/now", "", 200, "Content-Type: application/json",
     "\"frequency_hz\":null"},
    {"the metrics", false, "GET", "/metrics", "", 200,
     "Content-Type: text/plain; version=0.0.4; charset=utf-8", "tavrolin_values_logged_total 0"},
    {"a day without logs", false, "GET", "/api/day?date=2024-03-15", "", 200, "",
     "{\"date\":\"2024-03-15\",\"values\":[]"},
    {"a day as CSV", false, "GET", "/api/day?date=2024-03-15&format=csv", "", 200,
     "Content-Type: text/csv; charset=utf-8", "time,period_us,frequency_hz\n"},
    {"a day that is none", false, "GET", "/api/day?date=2024-02-30", "", 400, "", "is no date"},
    {"events since", false, "GET", "/api/events?since=2024-03-15T00:00:00Z", "", 200, "",
     "{\"events\":[]}"},
    {"events since no instant", false, "GET", "/api/events?since=now", "", 400, "",
     "is no instant"},
    {"a day's page", false, "GET", "/day?date=2024-03-15", "", 200, "", "data-date=\"2024-03-15\""},
    {"a day's image without values", false, "GET", "/logs/2024-03-15.png", "", 404, "",
     "No values on 2024-03-15."},
    {"a stream at a rate that is none", false, "GET", "/stream?rate=fast", "", 400, "",
     "rate=full"},
    {"the metrics without the password", true, "GET", "/metrics", "", 401, "",
     "needs its password"},
    {"the state without the password", true, "GET", "/api/now", "", 401, "", "needs its password"},
    {"a day without the password", true, "GET", "/api/day?date=2024-03-15", "", 401, "",
     "needs its password"},
    {"the metrics with the password", true, "GET", "/metrics", kPassword, 200, "",
     "tavrolin_device_present 0"},
    {"a method other than GET and HEAD", false, "POST", "/", "", 405, "Allow: GET, HEAD",
     "Only GET and HEAD are answered."},
    {"a page without the password", true, "GET", "/", "", 401,
     "WWW-Authenticate: Basic realm=\"Tavrolin\", charset=\"UTF-8\"", "needs its password"},
    {"the page's head without the password", true, "HEAD", "/", "", 401,
     "WWW-Authenticate: Basic realm=\"Tavrolin\", charset=\"UTF-8\"", nullptr},
    {"the logs' head without the password", true, "HEAD", "/logs", "", 401, "", nullptr},
    {"the stream's head without the password", true, "HEAD", "/stream", "", 401, "", nullptr},
    {"the stream without the password", true, "GET", "/stream", "", 401, "", "needs its password"},
    {"a log without the password", true, "GET", "/logs/NetzLog_20240315_140327.csv", "", 401, "",
     "needs its password"},
    {"another method without the password", true, "POST", "/", "", 401, "", "needs its password"},
    {"a wrong password", true, "GET", "/", "secret", 401, "", "needs its password"},
    {"the page with the password", true, "GET", "/", kPassword, 200, "", "<!DOCTYPE html>"},
    {"the logs with the password", true, "GET", "/logs", kPassword, 200, "",
     "No logs in the recorder's folder yet."},
};

// One server with a password and one without answer every case: a server takes a while
// to stop.
TEST(Routing, EachRequestIsAnswered) {
  Server open, guarded(kPassword);
  for (const RouteCase& c : kRoutes) {
    SCOPED_TRACE(c.what);
    const Server& server = c.guarded ? guarded : open;
    const httptest::Answer a =
        httptest::Fetch(server.Port(), Request(c.method, c.path, c.password));
    EXPECT_EQ(a.status, c.status) << a.headers << a.body;
    if (*c.header) {
      EXPECT_TRUE(a.Has(c.header)) << a.headers;
    }
    EXPECT_TRUE(a.Has("Connection: close")) << a.headers;
    if (!c.body) {
      EXPECT_EQ(a.body, "") << "a head has no body";
      continue;
    }
    EXPECT_NE(a.body.find(c.body), std::string::npos) << a.body;
    if (!a.Has("Content-Type: text/event-stream")) {
      EXPECT_TRUE(a.Has("Content-Length: " + std::to_string(a.body.size()))) << a.headers;
    }
  }
  // A head tells the length the page has.
  const httptest::Answer page = httptest::Fetch(open.Port(), Request("GET", "/", ""));
  const httptest::Answer head = httptest::Fetch(open.Port(), Request("HEAD", "/", ""));
  EXPECT_TRUE(head.Has("Content-Length: " + std::to_string(page.body.size()))) << head.headers;
}

// A password file that is no use stops the page from starting, and says it is the page's.
TEST(Routing, APasswordFileOfNoUseIsThePagesToSay) {
  TempDir dir;
  dir.Write("empty", "\n");
  const struct {
    std::string file, message;
  } cases[] = {
      {dir.File("missing"),
       "web page: the password file " + dir.File("missing") + " cannot be read."},
      {dir.File("empty"),
       "web page: the password file " + dir.File("empty") + " holds no password."},
  };
  for (const auto& c : cases) {
    web::HttpOptions o;
    o.enabled = true;
    o.passwordFile = c.file;
    web::Feed feed("/dev/ttyUSB0");
    try {
      web::WebServer server(o, feed, dir.path.string(), "test-host");
      ADD_FAILURE() << c.file;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A stream begins with the state, then follows the feed: with the password too.
TEST(Routing, AStreamFollowsTheFeed) {
  Server server(kPassword);
  const int s = httptest::Connect(server.Port());
  ASSERT_GE(s, 0);
  ASSERT_TRUE(httptest::SendAll(s, Request("GET", "/stream", kPassword)));
  std::string got;
  ASSERT_TRUE(httptest::ReadUntil(s, got, "event: status\ndata: ")) << got;
  EXPECT_EQ(got.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << got;
  server.Feed().Put("gridtime", "{\"deviation_s\":0.5}");
  EXPECT_TRUE(httptest::ReadUntil(s, got, "event: gridtime\ndata: {\"deviation_s\":0.5}\n\n"))
      << got;
  close(s);
}

// A client that stops reading while more messages come than the feed keeps is dropped
// once it reads again: its connection ends after what it was sent, never waited for.
TEST(Routing, AStreamThatFallsBehindIsDropped) {
  constexpr size_t kKept = 8;
  Server server("", kKept);
  const int s = httptest::Connect(server.Port(), 16 * 1024);
  ASSERT_GE(s, 0);
  ASSERT_TRUE(httptest::SendAll(s, Request("GET", "/stream", "")));
  std::string got;
  ASSERT_TRUE(httptest::ReadUntil(s, got, "event: status\n")) << got;
  ASSERT_TRUE(httptest::ReadUntil(s, got, "\n\n")) << got;
  // A message larger than the system's buffers: the server's thread is held writing it
  // while the feed moves on. Its first bytes show that the thread has taken it.
  const std::string big(16 << 20, 'x');
  server.Feed().Put("event", big);
  pollfd readable{s, POLLIN, 0};
  ASSERT_EQ(poll(&readable, 1, 30000), 1);
  for (size_t i = 0; i < 2 * kKept; ++i) server.Feed().Put("gridtime", std::to_string(i));
  ASSERT_TRUE(httptest::ReadUntil(s, got, "")) << "the server ends the stream";
  EXPECT_NE(got.find("event: event\ndata: " + big + "\n\n"), std::string::npos)
      << "what was sent arrives whole";
  EXPECT_EQ(got.find("event: gridtime"), std::string::npos) << "nothing after it";
  close(s);
  // The feed has room for the next stream.
  const int again = httptest::Connect(server.Port());
  ASSERT_TRUE(httptest::SendAll(again, Request("GET", "/stream", "")));
  std::string next;
  EXPECT_TRUE(httptest::ReadUntil(again, next, "event: gridtime\ndata: 15\n\n")) << next;
  close(again);
}

}  // namespace
