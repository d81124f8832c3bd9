// The publisher over libmosquitto. Its thread alone touches the library's connection
// object (the library's own threading is not used), so no lock guards it; the recorder's
// thread meets the publisher only in the outbox.
#include "publish/mqttpublisher.h"

#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "formats/messages.h"
#include "platform/passwordfile.h"
#include "publish/mqttmessages.h"
#include "publish/outbox.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Incoming data (acknowledgements, the broker going away) is read at least this often.
constexpr milliseconds kPoll{100};
// Queued values sent in one go before incoming data is read again.
constexpr int kBurst = 256;
// Values handed to the connection and not yet acknowledged by the broker, at most: the
// rest wait in the outbox, which is bounded and counts what it drops, so the library
// never queues without bound.
constexpr size_t kInFlight = 100;

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

std::string Reason(int rc, const std::string& logged) {
  switch (rc) {
    case MOSQ_ERR_ERRNO:
      return std::strerror(errno);
    case MOSQ_ERR_EAI:
      return "host name not found";
    case MOSQ_ERR_KEEPALIVE:
      return "no answer from the broker";
    case MOSQ_ERR_CONN_LOST:
      return "connection lost";
    case MOSQ_ERR_TLS:
      // The library logs what TLS found ("...:SSL routines::certificate verify failed").
      return "TLS: " + (logged.empty() ? "failed" : logged.substr(logged.rfind(':') + 1));
    default:
      return mosquitto_strerror(rc);
  }
}

// Without the full stop some of the library's texts end with, as it goes in brackets.
std::string Bare(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

void Wipe(std::string& secret) {
  volatile char* p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

// The errors of a connection going or gone, as opposed to a message refused.
bool ConnectionGone(int rc) {
  return rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_ERRNO ||
         rc == MOSQ_ERR_KEEPALIVE;
}

void Fail(const std::string& text) {
  throw std::runtime_error("MQTT: " + text);
}

}  // namespace

struct MqttPublisher::Session {
  Session(const MqttOptions& o, Note outage, Note resumed);
  ~Session();

  void Configure();
  void Run();
  void Attempt();
  void Loop(milliseconds timeout);
  void Lost(const std::string& reason);
  void Send();
  void SendEntry(const OutboxEntry& e);
  void Publish(const std::string& topic, const std::string& payload, int qos, bool retain,
               int* mid = nullptr);
  void Finish();
  void TellUnpublished();
  std::string Broker() const { return options.host + ":" + std::to_string(options.port); }
  bool WindowOpen() const { return unacknowledged.size() < kInFlight; }

  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnPublish(mosquitto*, void* self, int mid);
  static void OnLog(mosquitto*, void* self, int level, const char* text);

  const MqttOptions options;
  const std::string valueTopic, statusTopic;
  const Note outageNote, resumedNote;
  Outbox outbox;
  mosquitto* mosq = nullptr;
  std::thread thread;

  std::atomic<uint64_t> published{0}, acknowledged{0}, outages{0}, attempts{0};
  std::atomic<bool> connected{false};

  // The publishing thread's own.
  enum class Link { Down, Connecting, Up } link = Link::Down;
  bool attempted = false;
  SteadyClock::time_point nextAttempt = SteadyClock::now();
  milliseconds retry;
  bool inOutage = false;
  uint64_t droppedBefore = 0;                         // the drop count at the last connection
  RecordingStatus status = RecordingStatus::Stopped;  // the last one taken
  std::string statusWhy;                              // and why, when it ended by itself
  formats::OffsetCache offsets;
  SteadyClock::time_point nextService;  // incoming data is due to be read
  bool resync = false;                  // after connecting: discovery and the state, retained
  std::string refusal;                  // the broker's reason for refusing the connection
  std::string logged;                   // the library's last error message
  int offlineMid = -1;
  bool offlineDone = false;
  // Values sent that the broker has not acknowledged yet: the library sends them again
  // after a reconnect, so only what the outbox dropped is lost.
  std::set<int> unacknowledged;
};

MqttPublisher::Session::Session(const MqttOptions& o, Note outage, Note resumed)
    : options(o),
      valueTopic(o.topic + "/frequency"),
      statusTopic(o.topic + "/status"),
      outageNote(std::move(outage)),
      resumedNote(std::move(resumed)),
      outbox(o.queueCapacity),
      retry(o.firstRetry) {
  if (options.host.empty()) Fail("no broker host is set.");
  if (options.port < 1 || options.port > 65535)
    Fail("the broker port " + std::to_string(options.port) + " is not valid.");
  if (options.topic.empty() || options.topic.find_first_of("+#") != std::string::npos)
    Fail("the topic \"" + options.topic + "\" is not valid (empty, or with + or #).");
  if (!options.passwordFile.empty() && options.user.empty())
    Fail("a password file needs a user name.");
  InitLibrary();
  mosq = mosquitto_new(nullptr, true, this);
  if (!mosq) Fail("cannot create a client.");
  try {
    Configure();
  } catch (...) {
    mosquitto_destroy(mosq);
    throw;
  }
  thread = std::thread([this] { Run(); });
}

MqttPublisher::Session::~Session() {
  outbox.Close();
  thread.join();
  mosquitto_destroy(mosq);
}

void MqttPublisher::Session::Configure() {
  mosquitto_connect_callback_set(mosq, &Session::OnConnect);
  mosquitto_publish_callback_set(mosq, &Session::OnPublish);
  mosquitto_log_callback_set(mosq, &Session::OnLog);
  mosquitto_int_option(mosq, MOSQ_OPT_TCP_NODELAY, 1);  // each value leaves at once
  mosquitto_int_option(mosq, MOSQ_OPT_SEND_MAXIMUM, static_cast<int>(kInFlight) + 2);
  const std::string offline = formats::kOfflineText;
  if (mosquitto_will_set(mosq, statusTopic.c_str(), static_cast<int>(offline.size()),
                         offline.data(), 1, true) != MOSQ_ERR_SUCCESS)
    Fail("the topic \"" + options.topic + "\" is not valid.");
  if (!options.user.empty()) {
    std::string password;
    if (!options.passwordFile.empty())
      password = plat::ReadPasswordFile(options.passwordFile, "MQTT");
    int rc = mosquitto_username_pw_set(mosq, options.user.c_str(),
                                       options.passwordFile.empty() ? nullptr : password.c_str());
    Wipe(password);  // the library keeps its own copy for the connection
    if (rc != MOSQ_ERR_SUCCESS) Fail("the user name cannot be used.");
  }
  if (!options.caFile.empty() && mosquitto_tls_set(mosq, options.caFile.c_str(), nullptr, nullptr,
                                                   nullptr, nullptr) != MOSQ_ERR_SUCCESS)
    Fail("the CA file " + options.caFile + " cannot be used.");
}

void MqttPublisher::Session::OnConnect(mosquitto*, void* self, int rc) {
  auto& s = *static_cast<Session*>(self);
  if (rc != 0) {
    s.refusal = mosquitto_connack_string(rc);  // the loop then reports the closed connection
    return;
  }
  s.link = Link::Up;
  s.connected = true;
  s.retry = s.options.firstRetry;
  s.resync = true;
  // Counted from the last connection: a broker that stops taking values (frozen, or too
  // slow) costs values before the connection is given up, too.
  const uint64_t droppedBefore = std::exchange(s.droppedBefore, s.outbox.Dropped());
  if (!s.inOutage) return;
  s.inOutage = false;
  if (!s.resumedNote) return;
  uint64_t dropped = s.outbox.Dropped() - droppedBefore;
  s.resumedNote("MQTT: publishing to the broker at " + s.Broker() + " again; " +
                std::to_string(dropped) + (dropped == 1 ? " value was" : " values were") +
                " dropped while it was away.");
}

void MqttPublisher::Session::OnPublish(mosquitto*, void* self, int mid) {
  auto& s = *static_cast<Session*>(self);
  if (mid == s.offlineMid) s.offlineDone = true;
  if (s.unacknowledged.erase(mid) > 0) ++s.acknowledged;
}

void MqttPublisher::Session::OnLog(mosquitto*, void* self, int level, const char* text) {
  if (level == MOSQ_LOG_ERR && text) static_cast<Session*>(self)->logged = text;
}

void MqttPublisher::Session::Run() {
  for (;;) {
    if (link == Link::Down) {
      if (!outbox.Wait(nextAttempt, false)) break;
      if (SteadyClock::now() >= nextAttempt) Attempt();
      continue;
    }
    // Up with room on the connection and in the window of values awaiting their
    // acknowledgement: wait for values, read what came in now and then. Else wait on the
    // connection for it to take more or for an acknowledgement (or the keep-alive to give
    // up), with values waiting that cannot go yet.
    bool idle = link == Link::Up && !mosquitto_want_write(mosq) && WindowOpen();
    if (idle ? !outbox.Wait(nextService, true) : outbox.Closed()) break;
    if (!idle || SteadyClock::now() >= nextService) {
      Loop(idle ? milliseconds(0) : kPoll);
      nextService = SteadyClock::now() + kPoll;
    }
    if (link == Link::Up) Send();
  }
  Finish();
}

void MqttPublisher::Session::Attempt() {
  refusal.clear();
  logged.clear();
  // Neither waits for the broker (only a host name is looked up); the loop completes
  // the connection, and the keep-alive ends an attempt that nobody answers.
  int rc = attempted ? mosquitto_reconnect_async(mosq)
                     : mosquitto_connect_async(mosq, options.host.c_str(), options.port,
                                               options.keepAliveSeconds);
  attempted = true;
  ++attempts;
  if (rc == MOSQ_ERR_SUCCESS)
    link = Link::Connecting;
  else
    Lost(Reason(rc, logged));
}

void MqttPublisher::Session::Loop(milliseconds timeout) {
  int rc = mosquitto_loop(mosq, static_cast<int>(timeout.count()), 1);
  if (rc != MOSQ_ERR_SUCCESS) Lost(refusal.empty() ? Reason(rc, logged) : refusal);
}

void MqttPublisher::Session::Lost(const std::string& reason) {
  bool wasUp = link == Link::Up;
  link = Link::Down;
  connected = false;
  nextAttempt = SteadyClock::now() + retry;
  retry = std::min(retry * 2, options.lastRetry);
  if (inOutage) return;  // one note an outage, however many attempts fail
  inOutage = true;
  ++outages;
  if (!outageNote) return;
  // A refusal (a wrong password, a user not allowed) will not go away by itself.
  const bool refused = !refusal.empty();
  outageNote(std::string("MQTT: ") +
             (refused ? "the broker at " + Broker() + " refused the connection ("
              : wasUp ? "the connection to the broker at " + Broker() + " was lost ("
                      : "no connection to the broker at " + Broker() + " (") +
             Bare(reason) + "). Recording and the log go on; " +
             (refused ? "the connection is tried again, each time after a longer pause."
                      : "publishing resumes when it is back."));
}

void MqttPublisher::Session::Send() {
  if (resync) {
    resync = false;
    if (options.discovery) {
      Publish(DiscoveryTopic(options.topic), DiscoveryMessage(options.topic), 1, true);
      for (const char* sensor : {"gridtime", "event"})
        Publish(AnalysisDiscoveryTopic(options.topic, sensor),
                AnalysisDiscoveryMessage(options.topic, sensor), 1, true);
    }
    Publish(statusTopic, formats::StatusMessage(status, statusWhy), 1, true);
  }
  for (int n = 0; n < kBurst && link == Link::Up && !mosquitto_want_write(mosq) && WindowOpen();
       ++n) {
    std::optional<OutboxEntry> e = outbox.Take();
    if (!e) break;
    SendEntry(*e);
  }
}

void MqttPublisher::Session::SendEntry(const OutboxEntry& e) {
  if (!e.subtopic.empty()) {
    Publish(options.topic + "/" + e.subtopic, e.value, 1, e.retain);
    return;
  }
  if (e.isStatus) {
    status = e.status;
    statusWhy = e.why;
    Publish(statusTopic, formats::StatusMessage(status, statusWhy), 1, true);
    return;
  }
  std::string payload = formats::FrequencyMessage(e.when, offsets.At(e.when), e.value, e.frequency);
  int mid = 0;
  int rc = mosquitto_publish(mosq, &mid, valueTopic.c_str(), static_cast<int>(payload.size()),
                             payload.data(), 1, false);
  // A value the connection failed to take as it went is queued all the same (it has its
  // message id) and is sent again after the reconnect: it is handed on, not dropped.
  if (rc == MOSQ_ERR_SUCCESS || (mid != 0 && ConnectionGone(rc))) {
    ++published;
    unacknowledged.insert(mid);
  } else {
    outbox.CountDropped(1);
  }
}

// What the broker never took since the last connection is said at the end, so that the
// count of values published is true: the values dropped while it was away or slow,
// those still queued and those it did not acknowledge.
void MqttPublisher::Session::TellUnpublished() {
  uint64_t queued = 0;
  while (std::optional<OutboxEntry> e = outbox.Take())
    queued += e->isStatus || !e->subtopic.empty() ? 0 : 1;  // values only
  outbox.CountDropped(queued);
  const uint64_t lost = outbox.Dropped() - droppedBefore + unacknowledged.size();
  if (lost == 0 || !outageNote) return;
  outageNote("MQTT: " + std::to_string(lost) + (lost == 1 ? " value" : " values") +
             " did not reach the broker at " + Broker() +
             " (dropped while it was away or too slow, or not acknowledged by the end).");
}

void MqttPublisher::Session::Publish(const std::string& topic, const std::string& payload, int qos,
                                     bool retain, int* mid) {
  mosquitto_publish(mosq, mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos,
                    retain);
}

// What is still queued goes while the broker takes it, then "offline" says the recorder
// is gone (no last will is sent for a connection closed in order).
void MqttPublisher::Session::Finish() {
  const SteadyClock::time_point deadline = SteadyClock::now() + options.finishWait;
  auto pending = [&] {
    return resync || outbox.Size() > 0 || !unacknowledged.empty() || mosquitto_want_write(mosq);
  };
  while (link != Link::Down && SteadyClock::now() < deadline &&
         (link == Link::Connecting || pending())) {
    // At once while there is more to send; else waiting on the connection, which takes
    // no processor even while a frozen broker leaves the window full.
    const bool more = link == Link::Up && !mosquitto_want_write(mosq) && WindowOpen() &&
                      (resync || outbox.Size() > 0);
    Loop(more ? milliseconds(0) : milliseconds(10));
    if (link == Link::Up) Send();
  }
  TellUnpublished();
  if (link != Link::Up) return;
  const std::string offline = formats::kOfflineText;
  Publish(statusTopic, offline, 1, true, &offlineMid);
  while (link == Link::Up && !offlineDone && SteadyClock::now() < deadline) Loop(milliseconds(10));
  mosquitto_disconnect(mosq);
  connected = false;
}

MqttPublisher::MqttPublisher(const MqttOptions& options, Note outage, Note resumed)
    : session_(std::make_unique<Session>(options, std::move(outage), std::move(resumed))) {}

MqttPublisher::~MqttPublisher() = default;

void MqttPublisher::ValueAccepted(plat::TDateTime when, const std::string& value,
                                  double frequency) {
  session_->outbox.PutValue(when, value, frequency);
}

void MqttPublisher::PublishEvent(const std::string& json) {
  session_->outbox.PutMessage("event", json, false);
}

void MqttPublisher::PublishGridTime(const std::string& json) {
  session_->outbox.PutMessage("gridtime", json, true);
}

void MqttPublisher::StatusChanged(RecordingStatus status) {
  session_->outbox.PutStatus(status);
}

void MqttPublisher::RecordingEnded(const std::string& why) {
  session_->outbox.PutStatus(RecordingStatus::Stopped, why);
}

void MqttPublisher::ClockNoted(const std::string& text) {
  session_->outbox.PutMessage("clock", text, true);
}

MqttPublisher::Counts MqttPublisher::Tally() const {
  Counts c;
  c.published = session_->published;
  c.acknowledged = session_->acknowledged;
  c.dropped = session_->outbox.Dropped();
  c.outages = session_->outages;
  c.attempts = session_->attempts;
  c.connected = session_->connected;
  return c;
}
