// A broker frozen (its process stopped, its sockets open) while values come: the
// processor time the publisher's thread takes meanwhile, which should be next to none
// however full its window of values awaiting acknowledgement is. Values come at 20 a
// second, so the window (100) fills within seconds; the keep-alive is long enough that
// the connection is not given up during the run.
//   bench_publish_frozen [seconds, default 20]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "publish/mqttpublisher.h"
#include "tests/support/linerate.h"
#include "tests/support/mqttbroker.h"
#include "tests/support/tempdir.h"

using namespace mqtttest;

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  if (FindMosquitto().empty()) {
    std::fprintf(stderr, "mosquitto is needed (Debian package mosquitto).\n");
    return 1;
  }
  TempDir dir;
  std::filesystem::current_path(dir.path);
  std::filesystem::create_directory(dir.File("broker"));
  TestBroker broker(dir.File("broker"));
  if (!broker.Start()) {
    std::fprintf(stderr, "The broker did not start:\n%s", broker.Log().c_str());
    return 1;
  }
  CoreRecorder core;
  LiveRecorder& live = core.live;
  MqttOptions o;
  o.host = "127.0.0.1";
  o.port = broker.port;
  o.topic = "bench/meter";
  o.keepAliveSeconds = static_cast<int>(seconds) * 3 + 60;
  o.finishWait = std::chrono::milliseconds(500);
  MqttPublisher publisher(o, [](const std::string& t) { std::fprintf(stderr, "%s\n", t.c_str()); });
  live.AddObserver(&publisher);
  WaitFor([&] { return publisher.Tally().connected; });
  core.StartPrimed("meter");

  broker.Pause();
  const double cpu0 = ProcessCpu(), thread0 = ThreadCpu();
  const auto start = std::chrono::steady_clock::now();
  const int lines = static_cast<int>(seconds * 20);
  for (int i = 0; i < lines; ++i) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(50 * i));
    std::string line = std::to_string(19995 + i * 7 % 11) + "\r\n";
    live.TakeBytes(line.data(), static_cast<int>(line.size()));
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double recorder = ThreadCpu() - thread0;
  const double publishing = ProcessCpu() - cpu0 - recorder;
  MqttPublisher::Counts c = publisher.Tally();
  std::printf("broker frozen for %.1f s while %d values came (%llu handed on, %llu acknowledged)\n",
              wall, lines, static_cast<unsigned long long>(c.published),
              static_cast<unsigned long long>(c.acknowledged));
  std::printf("publisher's thread: %.3f s of processor time, %.1f %% of a core\n", publishing,
              100 * publishing / wall);
  std::printf("recorder's thread:  %.3f s of processor time\n", recorder);
  broker.Resume();
  live.Stop();
  live.RemoveObserver(&publisher);
  return 0;
}
