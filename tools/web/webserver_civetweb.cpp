// The web page over CivetWeb. Every request goes through Impl::Handle (CivetWeb serves no
// file of its own: no document root is set); CivetWeb parses the requests on its worker
// threads, within the bounds set below.
#include <civetweb.h>

#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "chart/pngfile.h"
#include "platform/clocksync.h"
#include "platform/passwordfile.h"
#include "tools/cli/overview.h"
#include "tools/cli/render.h"
#include "tools/web/api.h"
#include "tools/web/days.h"
#include "tools/web/logfiles.h"
#include "tools/web/pages.h"
#include "tools/web/webserver.h"

namespace web {

namespace {

using std::chrono::steady_clock;

// CivetWeb gives each connection a thread of its own while it reads the request: the
// streams, and enough threads for clients that connect and send little or nothing (they
// hold a thread until kTimeoutMs) that a real one still finds a free thread.
constexpr int kThreads = static_cast<int>(Feed::kMaxStreams) + 256;
// A request line with its headers; more gets an error and the connection is closed.
constexpr const char* kMaxRequest = "16384";
// How long a client may take to send its whole request, or to take a part of the answer.
constexpr const char* kTimeoutMs = "3000";
// A stream says it is alive this often, so that a client that went away is found.
constexpr auto kStreamPulse = std::chrono::seconds(15);
// Days on one page of /logs (a month's rows come besides).
constexpr size_t kDaysAPage = 31;
// A new log's header reaches the file within the recorder's second.
constexpr auto kNewLogWait = std::chrono::milliseconds(2500);

// The pages may use the program's own script, style and images only. An image or a
// text opened by itself gets no policy: the browser's own viewer styles it inline.
constexpr const char* kPagePolicy = "Content-Security-Policy: default-src 'self'\r\n";
// Send and Stream paste this text whole between their own header lines, so each line here, the
// last one too, must end in CRLF. Without it the next header would run into this one.
constexpr const char* kCommonHeaders =
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Connection: close\r\n";

// CivetWeb wants its library set up before the first server starts, and once is enough for the
// process. The once flag keeps that true if several WebServer objects are built, even on different
// threads. Zero asks for no optional feature.
void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mg_init_library(0); });
}

// What a handler hands back for Send to write. If shared is set it is the body and body is
// ignored, so a kept image goes out without a copy. The reason is a bare pointer that nobody
// frees: give it a string literal. Nothing is cached by the browser unless the handler changes
// cache.
struct Answer {
  int status = 200;
  const char* reason = "OK";
  std::string type = "text/plain; charset=utf-8";
  std::string body;
  std::shared_ptr<const std::string> shared;  // a body kept elsewhere (an image)
  std::string headers;                        // more, each ending in CRLF
  std::string cache = "no-store";
};

Answer Error(int status, const char* reason, const std::string& text) {
  Answer a;
  a.status = status;
  a.reason = reason;
  a.body = text + "\n";
  return a;
}

Answer Json(std::string body) {
  Answer a;
  a.type = "application/json";
  a.body = std::move(body);
  return a;
}

Answer BadRequest(const std::string& text) {
  return Error(400, "Bad Request", text);
}

std::string NoInstant(const std::string& path, const std::string& text) {
  return path + ": \"" + text +
         "\" is no instant; give yyyy-mm-ddThh:mm:ss (.mmm if you like) with Z, +hh:mm or -hh:mm "
         "(a + written %2B), or none for the recorder's local time.";
}

// True only if the whole text went out: mg_write gives fewer bytes, zero or a negative number when
// the client is gone or too slow. Empty text counts as written, so a round of Stream that has
// nothing to say does not end the stream.
bool WriteAll(mg_connection* c, const std::string& data) {
  return data.empty() || mg_write(c, data.data(), data.size()) == static_cast<int>(data.size());
}

// Content-Length is the size of the body even for HEAD, which must announce what GET would send.
// The answer's own headers come last, and the empty line after them ends the header block, so one
// without its CRLF would swallow that line. A failed body write is not reported: the connection is
// closed after the answer in any case.
void Send(mg_connection* c, bool head, const Answer& a) {
  const std::string& body = a.shared ? *a.shared : a.body;
  mg_printf(c,
            "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %zu\r\nCache-Control: %s\r\n"
            "%s%s%s\r\n",
            a.status, a.reason, a.type.c_str(), body.size(), a.cache.c_str(),
            a.type.compare(0, 9, "text/html") == 0 ? kPagePolicy : "", kCommonHeaders,
            a.headers.c_str());
  if (!head) WriteAll(c, body);
}

// CivetWeb's threads have small stacks (100 kB in Debian's build): reading and drawing a
// log runs on a thread with the system's usual stack.
template <class Work>
Answer OwnThread(Work work) {
  try {
    // The calling thread waits in get() until the work is done, which is why callers may capture
    // their locals by reference. An exception thrown by the work itself comes out of get() too, so
    // it also ends as a 503 instead of passing into CivetWeb's C code.
    return std::async(std::launch::async, work).get();
  } catch (const std::exception& e) {  // no thread to be had, or no memory
    return Error(503, "Service Unavailable", e.what());
  }
}

// One server-sent event; the empty line ends it and makes the browser deliver it. The data must be
// a single line, as a line break inside it would end the data field early. Event("status", "{}")
// gives "event: status", "data: {}" and an empty line.
std::string Event(const std::string& type, const std::string& data) {
  return "event: " + type + "\ndata: " + data + "\n\n";
}

}  // namespace

// One object per server, used by all of CivetWeb's worker threads at once. The constructor sets
// credentials before the threads start, and the handlers only read it; context and port are filled
// in afterwards, so a handler must not rely on them. The map of overviews changes while requests
// run and needs its mutex.
struct WebServer::Impl {
  Impl(const HttpOptions& o, Feed& f, const std::string& folder, const std::string& host)
      : options(o), feed(f), logs(folder), days(folder), host(host) {}

  int Handle(mg_connection* c);
  Answer Route(const std::string& path, const std::string& query);
  Answer Api(const std::string& path, const std::string& query);
  // The kind carries its dot, as in ".json". Without since the whole day is given; the image
  // ignores since.
  Answer Day(const analysis::CivilDate& date, const std::string& kind,
             std::optional<int64_t> since = std::nullopt);
  Answer DayPage(const std::string& query);
  void Stream(mg_connection* c, bool head, bool full, const std::string& client);
  Answer Chart();
  Answer Logs(const std::string& query);
  Answer LogFile(const std::string& file);

  // CivetWeb takes a plain function, so the object comes back through the context's user data. The
  // result must not be 0: that would tell CivetWeb the request is still unanswered, and it would
  // go on to handle it itself.
  static int OnRequest(mg_connection* c) {
    return static_cast<Impl*>(mg_get_user_data(mg_get_context(c)))->Handle(c);
  }
  static int OnLog(const mg_connection*, const char*) { return 1; }  // nothing on stderr

  const HttpOptions options;
  // Not owned: the feed must outlive the server, whose destructor still calls it.
  Feed& feed;
  LogFolder logs;
  LogProducts products;
  DayReader days;
  std::mutex overviews;  // a day's overview, kept while its figures are the same
  // The key is the day's number from DaysFromCivil. Each entry holds the figures the image was
  // drawn from as well as the image: keeping them alive means their address cannot be reused by
  // newer figures, so comparing pointers is enough to tell whether the image is still current.
  std::map<int64_t,
           std::pair<std::shared_ptr<const DayFigures>, std::shared_ptr<const std::string>>>
      overview;
  const std::string host;
  std::string credentials;  // the Authorization header expected; "" without a password
  mg_context* context = nullptr;
  int port = 0;
};

// The password is checked before the method and the path, so that without it every request gets
// the same 401, whether or not its page exists. HEAD takes the same way as GET, and only the
// sending of the body is left out.
int WebServer::Impl::Handle(mg_connection* c) {
  const mg_request_info* r = mg_get_request_info(c);
  const std::string method = r->request_method ? r->request_method : "";
  const bool head = method == "HEAD";
  if (!credentials.empty() && !CredentialsMatch(mg_get_header(c, "Authorization"), credentials)) {
    Answer a = Error(401, "Unauthorized", "This recorder's page needs its password.");
    // This header is what makes a browser ask for name and password; a 401 without it would just
    // show the text.
    a.headers = "WWW-Authenticate: Basic realm=\"Tavrolin\", charset=\"UTF-8\"\r\n";
    Send(c, head, a);
    return a.status;
  }
  if (method != "GET" && !head) {
    Answer a = Error(405, "Method Not Allowed", "Only GET and HEAD are answered.");
    a.headers = "Allow: GET, HEAD\r\n";
    Send(c, false, a);
    return a.status;
  }
  // The path as sent, decoded: one with ".." in it names no page, whatever it would
  // come to once cleaned.
  const std::string path = r->local_uri_raw ? r->local_uri_raw : "";
  // A stream is taken out before Route because it writes to the connection for as long as it
  // lasts, while Route returns one finished Answer.
  if (path == "/stream") {
    const std::string query = r->query_string ? r->query_string : "";
    // The query is compared as a whole, so "rate=full&x=1" is refused. No query and rate=second
    // come to the same: full is false.
    if (query != "" && query != "rate=full" && query != "rate=second") {
      Send(c, head, Error(400, "Bad Request", "/stream takes rate=full or rate=second."));
      return 400;
    }
    Stream(c, head, query == "rate=full", r->remote_addr);
    return 200;
  }
  Answer a = Route(path, r->query_string ? r->query_string : "");
  Send(c, head, a);
  return a.status;
}

// The first match wins, so the order counts: exact names and whole days stand before the general
// "/logs/" case, which would otherwise take "/logs/yyyy-mm-dd.png" for the name of a log.
Answer WebServer::Impl::Route(const std::string& path, const std::string& query) {
  Answer a;
  if (path.compare(0, 5, "/api/") == 0 || path == "/metrics") return Api(path, query);
  if (path == "/day") return OwnThread([&] { return DayPage(query); });
  if (path == "/") {
    a.type = "text/html; charset=utf-8";
    a.body = LivePage(host);
  } else if (path == "/app.js") {
    a.type = "text/javascript; charset=utf-8";
    a.body = kScript;
  } else if (path == "/style.css") {
    a.type = "text/css; charset=utf-8";
    a.body = kStyle;
  } else if (path == "/icon.svg" || path == "/favicon.ico") {  // the latter for images shown alone
    a.type = "image/svg+xml";
    a.body = kIcon;
    // The one answer here a browser may keep, for 86400 seconds, a day.
    a.cache = "max-age=86400";
  } else if (path == "/chart.png") {
    return Chart();
  } else if (path == "/logs" || path == "/logs/") {
    return OwnThread([&] { return Logs(query); });
  } else if (path.compare(0, 6, "/logs/") == 0 && ParseDate(path.substr(6, 10)) &&
             (path.substr(16) == ".png" || path.substr(16) == ".csv")) {
    // "/logs/" is 6 characters and the date 10, so the ending starts at 16. Taking the ending
    // needs a path at least that long, hence the date is tested first. A name that goes on after
    // its date, such as "yyyy-mm-dd_a.csv", fails the comparison and is looked up as a log below.
    return OwnThread([&] { return Day(*ParseDate(path.substr(6, 10)), path.substr(16)); });
  } else if (path.compare(0, 6, "/logs/") == 0) {
    return OwnThread([this, &path] { return LogFile(path.substr(6)); });
  } else {
    return Error(404, "Not Found", "No such page.");
  }
  return a;
}

void WebServer::Impl::Stream(mg_connection* c, bool head, bool full, const std::string& client) {
  // When Join refuses, no place was taken, so this return comes before the guard that gives one
  // back.
  if (!feed.Join(client)) {
    Send(c, head, Error(503, "Service Unavailable", "Too many streams are open; try later."));
    return;
  }
  // From here on every way out, be it HEAD, a failed write, a closed feed or an exception, gives
  // the place back. Without it the places would run out and new streams would be refused.
  struct Leave {
    Feed& feed;
    const std::string& client;
    ~Leave() { feed.Leave(client); }
  } leave{feed, client};
  // There is no Content-Length, since the end is not known: closing the connection ends the
  // answer. X-Accel-Buffering asks an nginx in front to pass each event on at once instead of
  // collecting them.
  mg_printf(c,
            "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
            "X-Accel-Buffering: no\r\n%s\r\n",
            kCommonHeaders);
  if (head) return;
  // What there is now, then every message as it comes.
  Feed::Snapshot now = feed.Now();
  // The retry line makes the browser wait 2000 ms before it connects again after a break.
  std::string out = "retry: 2000\n\n" + Event("status", now.status);
  if (!now.frequency.empty()) out += Event("frequency", now.frequency);
  if (!now.gridtime.empty()) out += Event("gridtime", now.gridtime);
  for (const std::string& e : now.events) out += Event("event", e);
  Feed::Cursor cursor = feed.Follow(full);
  // Following starts where the snapshot ended. A message that came between Now and Follow is thus
  // neither lost nor sent twice.
  cursor.next = now.next;
  std::vector<FeedMessage> batch;
  // Writing comes first, so the snapshot goes out before the first wait, and a client that stopped
  // reading ends the loop here. Both buffers are emptied each round, or old events would be sent
  // again.
  while (WriteAll(c, out)) {
    batch.clear();
    out.clear();
    // The deadline is set anew each round, so the pulse comes only after 15 quiet seconds; a busy
    // stream needs none.
    const Feed::Read read = feed.Wait(cursor, batch, steady_clock::now() + kStreamPulse);
    // A client that fell behind is cut off rather than served with a gap. When its browser
    // connects again it starts from a fresh snapshot.
    if (read == Feed::Read::Closed || read == Feed::Read::Behind) break;
    // A line that starts with a colon is a comment to the browser and raises no event there; it is
    // sent only so that the write can fail.
    if (read == Feed::Read::Timeout) out = ": alive\n\n";
    for (const FeedMessage& m : batch) out += Event(m.type, m.data);
  }
}

Answer WebServer::Impl::Chart() {
  const std::string name = feed.Now().log;
  std::optional<std::filesystem::path> log = logs.Find(name);
  if (!log) return Error(404, "Not Found", "No log is being written.");
  // A log just begun reaches the system with its first second: its chart waits for it.
  const auto end = steady_clock::now() + kNewLogWait;
  // With an error code file_size does not throw, and a file that vanished ends the wait instead of
  // prolonging it. The loop looks every 50 ms for at most 2500 ms; if the log is still empty then,
  // the drawing goes ahead and reports what it finds.
  std::error_code ec;
  while (std::filesystem::file_size(*log, ec) == 0 && !ec && steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string error;
  Answer a;
  a.shared = products.KeptImage(*log);  // drawn already: no thread needed
  if (!a.shared)
    return OwnThread([&] {
      Answer drawn;
      drawn.shared = products.Image(*log, error);
      drawn.type = "image/png";
      return drawn.shared ? drawn : Error(404, "Not Found", "No chart of " + name + ": " + error);
    });
  a.type = "image/png";
  return a;
}

// The days newest first, a page of them at a time; each month's row before its days.
Answer WebServer::Impl::Logs(const std::string& query) {
  const Query q = ParseQuery(query, {"before"});
  if (!q.error.empty()) return BadRequest("/logs: " + q.error + ".");
  std::optional<analysis::CivilDate> before;
  if (auto it = q.values.find("before"); it != q.values.end()) {
    before = ParseDate(it->second);
    if (!before) return BadRequest("/logs: before wants a date, yyyy-mm-dd.");
  }
  std::vector<DayListing> rows;
  std::string older, month;
  for (const analysis::CivilDate& d : days.Days()) {
    // The date given is itself left out: only earlier days are listed.
    if (before && analysis::DaysFromCivil(d) >= analysis::DaysFromCivil(*before)) continue;
    if (rows.size() >= kDaysAPage) {
      older = DateText(d);
      break;
    }
    const std::string date = DateText(d);
    // The first 7 characters of yyyy-mm-dd are the month. As month starts empty, a page that
    // begins in the middle of a month still gets that month's row first.
    if (date.substr(0, 7) != month) {
      month = date.substr(0, 7);
      rows.push_back({month, days.Month(d.year, d.month), 0, {}});
    }
    std::shared_ptr<const DayFigures> day = days.Day(d);
    rows.push_back({date, day->quality, day->events.size(), day->failures});
  }
  Answer a;
  a.type = "text/html; charset=utf-8";
  a.body = DaysPage(host, rows, older);
  return a;
}

// "<log's name without .txt>.png" or ".csv", of a log in the folder only.
Answer WebServer::Impl::LogFile(const std::string& file) {
  // The last dot counts, so "a.b.png" asks for the image of the log "a.b.txt". A name without a
  // dot leaves kind empty, finds no log and gets the 404.
  const size_t dot = file.rfind('.');
  const std::string kind = dot == std::string::npos ? "" : file.substr(dot);
  std::optional<std::filesystem::path> log;
  if (kind == ".png" || kind == ".csv") log = logs.Find(file.substr(0, dot) + ".txt");
  if (!log) return Error(404, "Not Found", "No such log.");
  Answer a;
  std::string error;
  if (kind == ".png") {
    a.shared = products.Image(*log, error);
    a.type = "image/png";
  } else if (products.Csv(*log, a.body, error)) {
    a.type = "text/csv; charset=utf-8";
    a.headers = "Content-Disposition: attachment; filename=\"" + file + "\"\r\n";
  } else {
    // Whatever part of the table was written before the failure is dropped.
    a.body.clear();
  }
  if (!error.empty()) return Error(500, "Internal Server Error", file + ": " + error);
  return a;
}

// Queries are checked on CivetWeb's own thread, and a wrong one gets a 400 before any log is read.
// Only the calls that go through the days' logs move to a thread of their own.
Answer WebServer::Impl::Api(const std::string& path, const std::string& query) {
  if (path == "/api/now" || path == "/metrics") {
    const Query q = ParseQuery(query, {});
    if (!q.error.empty()) return BadRequest(path + ": " + q.error + ".");
    if (path == "/api/now") return Json(NowJson(feed.Now()));
    Answer a;
    a.type = "text/plain; version=0.0.4; charset=utf-8";
    // The clock has three states here: an unknown one is passed on as no value, so that it is not
    // reported as unsynchronised.
    const plat::ClockSync sync = plat::SystemClockSync();
    a.body =
        MetricsText(feed.Now(), sync == plat::ClockSync::Unknown
                                    ? std::nullopt
                                    : std::optional<bool>(sync == plat::ClockSync::Synchronised));
    return a;
  }
  if (path == "/api/day") {
    const Query q = ParseQuery(query, {"date", "format", "since"});
    if (!q.error.empty()) return BadRequest("/api/day: " + q.error + ".");
    auto date = q.values.find("date");
    if (date == q.values.end()) return BadRequest("/api/day wants date=yyyy-mm-dd.");
    const std::optional<analysis::CivilDate> d = ParseDate(date->second);
    if (!d) return BadRequest("/api/day: \"" + date->second + "\" is no date; give yyyy-mm-dd.");
    auto format = q.values.find("format");
    const std::string kind = format == q.values.end() ? "json" : format->second;
    if (kind != "json" && kind != "csv")
      return BadRequest("/api/day: format is json or csv, not \"" + kind + "\".");
    std::optional<int64_t> from;
    if (auto since = q.values.find("since"); since != q.values.end()) {
      analysis::Zone zone = analysis::Zone::System();
      from = ParseInstant(since->second, zone);
      if (!from) return BadRequest(NoInstant("/api/day", since->second));
    }
    // Only ".csv" or ".json" can get through from here; the image of a day is reached by its
    // "/logs/" path alone.
    return OwnThread([&] { return Day(*d, kind == "csv" ? ".csv" : ".json", from); });
  }
  if (path == "/api/events") {
    const Query q = ParseQuery(query, {"since"});
    if (!q.error.empty()) return BadRequest("/api/events: " + q.error + ".");
    auto since = q.values.find("since");
    if (since == q.values.end())
      return BadRequest("/api/events wants since=yyyy-mm-ddThh:mm:ss+hh:mm.");
    analysis::Zone zone = analysis::Zone::System();
    const std::optional<int64_t> instant = ParseInstant(since->second, zone);
    if (!instant) return BadRequest(NoInstant("/api/events", since->second));
    return OwnThread([&] { return Json(EventsJson(days.EventsSince(*instant))); });
  }
  return Error(404, "Not Found", "No such page.");
}

// The day's values: ".json", ".csv" (as tavrolin-tool csv prints them) or ".png" (its
// overview).
Answer WebServer::Impl::Day(const analysis::CivilDate& date, const std::string& kind,
                            std::optional<int64_t> since) {
  std::shared_ptr<const DayFigures> day = days.Day(date);
  // No since becomes the smallest possible instant, which no value can precede, so the whole day
  // passes.
  const int64_t from = since.value_or(INT64_MIN);
  if (kind == ".json") return Json(DayJson(*day, from));
  Answer a;
  if (kind == ".csv") {
    a.type = "text/csv; charset=utf-8";
    a.body = DayCsv(*day, from);
    a.headers = "Content-Disposition: attachment; filename=\"" + DateText(date) + ".csv\"\r\n";
    return a;
  }
  // Only the image needs values to draw; for JSON and CSV a day without any is still answered.
  if (day->values.empty()) return Error(404, "Not Found", "No values on " + DateText(date) + ".");
  const int64_t key = analysis::DaysFromCivil(date);
  {
    // The lock covers the lookup only and is taken again to store, so that drawing one day does
    // not hold up requests for others. Two requests may then draw the same day at once; the later
    // one simply replaces the entry.
    std::lock_guard<std::mutex> lock(overviews);
    auto it = overview.find(key);
    if (it != overview.end() && it->second.first == day) {
      a.shared = it->second.second;
      a.type = "image/png";
      return a;
    }
  }
  analysis::Zone zone = analysis::Zone::System();
  cli::OverviewSink values(zone);
  for (const DayValue& v : day->values) values.Value(v.second, v.period, v.hz);
  const cli::RenderSettings look;
  const std::unique_ptr<chart::TBitmap> image =
      cli::DrawOverview(values, look.width, look.height, look.ymin, look.ymax);
  const std::vector<uint8_t> png = chart::EncodePng4(*image);
  a.shared = std::make_shared<const std::string>(png.begin(), png.end());
  a.type = "image/png";
  std::lock_guard<std::mutex> lock(overviews);
  // A plain bound on memory: once 16 days are kept, all are dropped before the next is stored. An
  // image still being sent is not affected, as its Answer shares ownership.
  if (overview.size() >= 16) overview.clear();
  overview[key] = {day, a.shared};
  return a;
}

Answer WebServer::Impl::DayPage(const std::string& query) {
  const Query q = ParseQuery(query, {"date"});
  if (!q.error.empty()) return BadRequest("/day: " + q.error + ".");
  auto date = q.values.find("date");
  const std::optional<analysis::CivilDate> d =
      date == q.values.end() ? std::nullopt : ParseDate(date->second);
  // A missing date and an unreadable one both end here with the same message.
  if (!d) return BadRequest("/day wants date=yyyy-mm-dd.");
  Answer a;
  a.type = "text/html; charset=utf-8";
  // The namespace is needed because the member function of the same name hides the free one. The
  // page gets the date written out again from its parsed form, not the text of the query.
  a.body = web::DayPage(host, DateText(*d));
  return a;
}

// The password is settled before CivetWeb starts, because requests can arrive on its threads
// before mg_start2 has returned. A throw up to that point leaves no thread and no open port
// behind.
WebServer::WebServer(const HttpOptions& options, Feed& feed, const std::string& folder,
                     const std::string& host)
    : impl_(std::make_unique<Impl>(options, feed, folder, host)) {
  const std::string where = options.address + ":" + std::to_string(options.port);
  if (!options.passwordFile.empty()) {
    std::string password = plat::ReadPasswordFile(options.passwordFile, "web page");
    if (password.empty())
      throw std::runtime_error("web page: the password file " + options.passwordFile +
                               " holds no password.");
    impl_->credentials = BasicCredentials(password);
    std::fill(password.begin(), password.end(), '\0');
  } else if (!IsLoopback(options.address)) {
    throw std::runtime_error("web page: " + where +
                             " can be reached from other machines: give --http-password-file.");
  }
  InitLibrary();
  const std::string threads = std::to_string(kThreads);
  // Names and values in turn, ended by the null pointer; leaving out one value would shift all
  // that follow. The pointers reach into where and threads, which must therefore live until
  // mg_start2 has read them.
  const char* settings[] = {"listening_ports",
                            where.c_str(),
                            "num_threads",
                            threads.c_str(),
                            "max_request_size",
                            kMaxRequest,
                            "request_timeout_ms",
                            kTimeoutMs,
                            "enable_keep_alive",
                            "no",
                            "tcp_nodelay",
                            "1",
                            "listen_backlog",
                            "256",
                            "connection_queue",
                            "128",
                            "decode_url",
                            "yes",
                            nullptr};
  mg_callbacks callbacks;
  // Callbacks left null keep CivetWeb's own behaviour, so the structure must be zeroed before the
  // two used here are set.
  std::memset(&callbacks, 0, sizeof callbacks);
  callbacks.begin_request = &Impl::OnRequest;
  callbacks.log_message = &Impl::OnLog;
  mg_init_data init;
  std::memset(&init, 0, sizeof init);
  init.callbacks = &callbacks;
  // The pointer OnRequest gets back. It stays valid because the server can be neither copied nor
  // moved and stops the threads before it frees Impl.
  init.user_data = impl_.get();
  init.configuration_options = settings;
  char reason[256] = "";
  mg_error_data error;
  std::memset(&error, 0, sizeof error);
  error.text = reason;
  error.text_buffer_size = sizeof reason;
  impl_->context = mg_start2(&init, &error);
  // Throwing here means the destructor never runs, so the destructor can count on a context that
  // is not null.
  if (!impl_->context)
    throw std::runtime_error("web page: cannot listen at " + where + " (" +
                             (reason[0] ? std::string(reason) : "no reason given") + ").");
  mg_server_port ports[1];
  // Asked back from CivetWeb because with port 0 in the options the system picks a free one; Port
  // and Url give this number, not the configured one.
  if (mg_get_server_ports(impl_->context, 1, ports) > 0) impl_->port = ports[0].port;
}

// The order matters: mg_stop waits for the worker threads, and one that sits in a stream's wait
// comes out promptly only once the feed is closed. Impl is freed after that, when no handler can
// be using it.
WebServer::~WebServer() {
  impl_->feed.Close();  // streams end their waits
  mg_stop(impl_->context);
}

int WebServer::Port() const {
  return impl_->port;
}

std::string WebServer::Url() const {
  return "http://" + impl_->options.address + ":" + std::to_string(impl_->port) + "/";
}

}  // namespace web
