// A real mosquitto broker for a test or benchmark, on free ports of 127.0.0.1 in a folder
// of its own, and a subscriber that keeps every message that arrives.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace mqtttest {

using namespace std::chrono_literals;

// Checks `done` every few milliseconds until it holds or `timeout` has passed.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A program in PATH or in the usual system folders (the broker lives in /usr/sbin); "" when
// it is not installed.
inline std::string FindProgram(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/usr/local/sbin:/usr/bin:/usr/local/bin";
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

inline std::string FindMosquitto() {
  return FindProgram("mosquitto");
}

// A port of 127.0.0.1 that nobody listens on at the moment.
inline int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

inline bool Accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// Runs `argv` with its output into `log`; its process id, or -1. With `ownGroup` in a
// process group of its own.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& log,
                   bool ownGroup = false) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (ownGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The broker: one plain, anonymous listener on `port`, more as the test adds them. It
// keeps sessions across a restart (persistence), and queues QoS 0 messages for a
// subscriber that is away, so a subscriber that comes back after the publisher misses
// nothing.
class TestBroker {
 public:
  int port = FreePort();

  explicit TestBroker(std::string dir) : dir_(std::move(dir)) {
    config_ = "per_listener_settings true\npersistence true\npersistence_location " + dir_ +
              "/\nqueue_qos0_messages true\nmax_queued_messages 0\nlog_type error\n";
    // Run as root, the broker would change to its own user and lose our files.
    if (geteuid() == 0) config_ += "user root\n";
    config_ += "listener " + std::to_string(port) + " 127.0.0.1\nallow_anonymous true\n";
  }
  ~TestBroker() { Stop(); }
  TestBroker(const TestBroker&) = delete;
  TestBroker& operator=(const TestBroker&) = delete;

  // Another listener: `settings` are lines for it (certificates, a password file).
  int AddListener(const std::string& settings) {
    int p = FreePort();
    config_ += "listener " + std::to_string(p) + " 127.0.0.1\n" + settings;
    return p;
  }

  const std::string& Dir() const { return dir_; }

  // Starts the broker and waits until its first listener accepts connections. It has a
  // process group of its own: a group that loses its shell while one of its processes is
  // stopped is hung up and continued by the system, which would end a paused broker's
  // pause and hang up the test's other children (a test run in the background of a shell
  // that has gone).
  bool Start() {
    WriteFile(dir_ + "/mosquitto.conf", config_);
    pid_ = Spawn({FindMosquitto(), "-c", dir_ + "/mosquitto.conf"}, dir_ + "/mosquitto.log", true);
    if (pid_ < 0) return false;
    bool up = WaitFor([&] { return Accepts(port) || Exited(); }, 20s) && !Exited();
    if (!up) Stop();
    return up;
  }
  // Ends the broker in order (it saves its sessions) and waits for it.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // A broker that takes nothing for a while: stopped by the system, its sockets open.
  void Pause() { kill(pid_, SIGSTOP); }
  void Resume() { kill(pid_, SIGCONT); }
  std::string Log() const {
    std::ifstream in(dir_ + "/mosquitto.log");
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  bool Exited() {
    if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
  }

  std::string dir_;
  std::string config_;
  pid_t pid_ = -1;
};

struct Message {
  std::string topic, payload;
  bool retained = false;
};

// A subscriber on its own thread. With a `clientId` its session outlives a broker
// restart, so messages published before it has reconnected are kept for it.
class TestSubscriber {
 public:
  TestSubscriber(int port, std::vector<std::string> topics, const std::string& clientId = "",
                 const std::string& caFile = "")
      : topics_(std::move(topics)) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(clientId.empty() ? nullptr : clientId.c_str(), clientId.empty(), this);
    mosquitto_connect_callback_set(mosq_, &TestSubscriber::OnConnect);
    mosquitto_message_callback_set(mosq_, &TestSubscriber::OnMessage);
    mosquitto_subscribe_callback_set(mosq_, &TestSubscriber::OnSubscribe);
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    if (!caFile.empty())
      mosquitto_tls_set(mosq_, caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    mosquitto_connect_async(mosq_, "127.0.0.1", port, 30);
    mosquitto_loop_start(mosq_);
  }
  ~TestSubscriber() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
  }
  TestSubscriber(const TestSubscriber&) = delete;
  TestSubscriber& operator=(const TestSubscriber&) = delete;

  // Waits until the broker has confirmed the subscriptions (of the latest connection).
  bool WaitSubscribed() {
    return WaitFor([&] {
      std::lock_guard<std::mutex> lock(mutex_);
      return subscribed_;
    });
  }
  std::vector<Message> On(const std::string& topic) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Message> found;
    for (const Message& m : messages_)
      if (m.topic == topic) found.push_back(m);
    return found;
  }
  size_t Count(const std::string& topic) const { return On(topic).size(); }
  bool WaitCount(const std::string& topic, size_t n, std::chrono::milliseconds t = 30s) const {
    return WaitFor([&] { return Count(topic) >= n; }, t);
  }
  // The last payload on `topic`, "" when none came.
  std::string Last(const std::string& topic) const {
    std::vector<Message> m = On(topic);
    return m.empty() ? "" : m.back().payload;
  }
  bool WaitLast(const std::string& topic, const std::string& payload) const {
    return WaitFor([&] { return Last(topic) == payload; });
  }

 private:
  static void OnConnect(mosquitto* m, void* self, int rc) {
    if (rc != 0) return;
    auto* s = static_cast<TestSubscriber*>(self);
    {
      std::lock_guard<std::mutex> lock(s->mutex_);
      s->subscribed_ = false;
    }
    for (const std::string& t : s->topics_) mosquitto_subscribe(m, nullptr, t.c_str(), 1);
  }
  static void OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* s = static_cast<TestSubscriber*>(self);
    std::lock_guard<std::mutex> lock(s->mutex_);
    if (++s->acks_ % s->topics_.size() == 0) s->subscribed_ = true;
  }
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    auto* s = static_cast<TestSubscriber*>(self);
    std::lock_guard<std::mutex> lock(s->mutex_);
    s->messages_.push_back(
        {m->topic, std::string(static_cast<const char*>(m->payload), m->payloadlen), m->retain});
  }

  std::vector<std::string> topics_;
  mosquitto* mosq_;
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  size_t acks_ = 0;
  bool subscribed_ = false;
};

}  // namespace mqtttest
