#include "tools/recorder/session.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "gridwatch/gridwatch.h"
#include "platform/errors.h"
#include "platform/fileinfo.h"
#include "platform/numtext.h"
#include "platform/stopsignal.h"
#include "platform/sysinfo.h"
#include "platform/system.h"
#include "publish/mqttpublisher.h"
#include "tools/web/webserver.h"

RecordSession::RecordSession(std::ostream& err) : view_(err) {
  SetHandOver(&handOver_);
  state_.XMax = 2;  // the window's defaults
  state_.YMin = 49.5;
  state_.YMax = 50.5;
  comm_.OnRxChar = [this](TObject*, int count) { live_.RxChar(count); };
  comm_.OnDeviceLost = [this](TObject*, const ECommError& e) { live_.DeviceLost(e.what()); };
  comm_.OnHandlerError = [this](TObject*, std::exception_ptr e) {
    view_.Report(ExceptionMessage(e));
  };
}

RecordSession::~RecordSession() {
  comm_.Close();
  SetHandOver(nullptr);
}

namespace {

// The component's message, and what the system or the name says about it.
std::string WithMeaning(const ECommError& e, const std::string& port) {
  std::string text = plat::Trim(e.what());
  if (e.ErrorCode > 0) return text + ": " + std::system_category().message(e.ErrorCode);
  if (e.ErrorCode != -1 || text.rfind("Invalid device handle", 0) != 0) return text;
  switch (plat::KindOfFile(port)) {
    case plat::FileKind::Regular:
      return text + ": a regular file, not a terminal device";
    case plat::FileKind::Fifo:
      return text + ": a FIFO, not a terminal device";
    case plat::FileKind::Directory:
      return text + ": a folder, not a terminal device";
    default:
      return text + ": not a terminal device";
  }
}

std::string FolderOf(const std::string& path) {
  size_t sep = plat::sys::LastPathSeparator(path);
  return sep == std::string::npos ? "." : sep == 0 ? path.substr(0, 1) : path.substr(0, sep);
}

}  // namespace

bool RecordSession::Start(const std::string& port) {
  try {
    live_.Start(port);
    return true;
  } catch (const ECommError& e) {
    view_.Line("cannot open the port " + port + " (" + WithMeaning(e, port) + ")");
  } catch (const plat::EInOutError& e) {
    view_.Line("cannot create a log in the folder " + FolderOf(live_.LogPath()) + " (" + e.what() +
               ")");
  } catch (const std::exception& e) {
    view_.Line("cannot start recording from " + port + " (" + e.what() + ")");
  }
  live_.FileClose();  // the log just begun holds no value and goes
  comm_.Close();
  return false;
}

void RecordSession::Run(const std::function<bool()>& stop) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  const milliseconds second(LiveRecorder::kTickMs);
  const milliseconds early(5);  // a wait that ends a little early still counts
  auto next = Clock::now() + second;
  while (!stop()) {
    auto now = Clock::now();
    if (now + early >= next) {
      live_.Tick();
      next = std::max(next + second, now + second / 2);  // no burst after a stall
    }
    // Rounded up, so that the wait does not end just before the second and spin.
    auto wait = std::chrono::ceil<milliseconds>(next - Clock::now()).count();
    handOver_.WaitForMessage(
        static_cast<int>(std::clamp<long long>(wait, 1, LiveRecorder::kTickMs)));
  }
}

namespace {

// The publisher's notes come on its own thread; they are printed on the recorder's,
// between notifications, so that lines never mix.
class PendingNotes {
 public:
  MqttPublisher::Note Sink() {
    return [this](const std::string& text) {
      std::lock_guard<std::mutex> lock(mutex_);
      texts_.push_back(text);
    };
  }
  void PrintTo(RecordSession& session) {
    std::vector<std::string> texts;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      texts.swap(texts_);
    }
    for (const std::string& text : texts) session.Note(text);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

// A publisher that cannot work is said, and recording goes on without it.
std::unique_ptr<MqttPublisher> StartPublishing(const MqttOptions& options, PendingNotes& notes,
                                               RecordSession& session) {
  if (!options.enabled) return nullptr;
  try {
    auto publisher = std::make_unique<MqttPublisher>(options, notes.Sink(), notes.Sink());
    session.Recorder().AddObserver(publisher.get());
    return publisher;
  } catch (const std::exception& e) {
    session.Note(std::string(e.what()) + " Recording without publishing.");
    return nullptr;
  }
}

namespace fs = std::filesystem;

// The web page, when asked for. One that cannot listen is said, and recording goes on
// without it.
struct WebPage {
  WebPage(const RecordOptions& options, RecordSession& session) : feed(options.port) {
    if (!options.http.enabled) return;
    try {
      std::error_code ec;
      fs::path folder =
          options.dir.empty() ? fs::current_path(ec) : fs::absolute(fs::u8path(options.dir), ec);
      server =
          std::make_unique<web::WebServer>(options.http, feed, folder.u8string(), plat::HostName());
      session.Recorder().AddObserver(&feed);
      session.Note("web page at " + server->Url());
    } catch (const std::exception& e) {
      session.Note(std::string(e.what()) + " Recording without it.");
    }
  }
  void End(RecordSession& session) {
    if (server) session.Recorder().RemoveObserver(&feed);
    server.reset();
  }

  web::Feed feed;
  std::unique_ptr<web::WebServer> server;
};

// What the live grid analysis finds: each event a line on standard error; events and the
// grid time (to the broker once a minute) to the broker and the page.
class GridRelay : public GridWatchListener {
 public:
  GridRelay(RecordSession& session, MqttPublisher* mqtt, web::Feed* feed)
      : session_(session), mqtt_(mqtt), feed_(feed) {}
  void GridTimeMoved(const std::string& json, bool newMinute) override {
    if (feed_) feed_->Put("gridtime", json);
    if (mqtt_ && newMinute) mqtt_->PublishGridTime(json);
  }
  void EventFound(const std::string& json, const std::string& line) override {
    session_.Note(line);
    if (feed_) feed_->Put("event", json);
    if (mqtt_) mqtt_->PublishEvent(json);
  }

 private:
  RecordSession& session_;
  MqttPublisher* mqtt_;
  web::Feed* feed_;
};

}  // namespace

std::string PortFromStart(const std::string& port) {
#ifdef _WIN32
  return port;  // COM ports, and \\.\ names, which are whole already
#else
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path path = fs::u8path(port);
  // A bare name is the device of that name in /dev (as the window takes it), unless
  // there is none and a file of that name is here.
  bool bare = port.find('/') == std::string::npos;
  if (bare && (fs::exists("/dev" / path, ec) || !fs::exists(path, ec))) return port;
  if (!path.is_relative()) return port;
  fs::path whole = fs::absolute(path, ec);
  return ec ? port : whole.u8string();
#endif
}

int RunRecorder(const RecordOptions& options, std::ostream& err) {
  // The port and the folder are both taken from where the program was started.
  if (!options.dir.empty()) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status st = fs::status(fs::u8path(options.dir), ec);
    if (st.type() != fs::file_type::directory) {
      err << "tavrolin-record: cannot record into the folder " << options.dir << ": "
          << (st.type() == fs::file_type::not_found ? "No such file or directory"
              : ec                                  ? ec.message()
                                                    : "Not a directory")
          << std::endl;
      return 1;
    }
  }
  RecordSession session(err);
  session.Recorder().SetLogFolder(options.dir);
  PendingNotes notes;
  std::unique_ptr<MqttPublisher> publisher = StartPublishing(options.mqtt, notes, session);
  WebPage page(options, session);
  GridWatch watch;
  GridRelay relay(session, publisher.get(), page.server ? &page.feed : nullptr);
  watch.AddListener(&relay);
  session.Recorder().AddObserver(&watch);
  bool started = session.Start(PortFromStart(options.port));
  bool ended = false;  // by itself: the device cannot come back
  if (started) {
    session.Run([&] {
      notes.PrintTo(session);
      ended = !session.Recorder().Recording();
      return ended || plat::StopRequested();
    });
    if (!ended) session.Stop();
  }
  session.Recorder().RemoveObserver(&watch);
  page.End(session);
  if (publisher) session.Recorder().RemoveObserver(publisher.get());
  publisher.reset();  // "offline", once the values still queued have gone
  notes.PrintTo(session);
  return !started ? 1 : ended ? 3 : 0;
}
