// Publishing at the line's full rate (4800 baud, 7 bytes a line: about 68.6 lines a
// second) against a real mosquitto broker, with mosquitto_sub as the subscriber in a
// process of its own. Prints the processor time that publishing adds to each value (in
// all, and on the recorder's own thread) and the latency from a line's end to the
// subscriber holding the message (median, 99th percentile, worst).
//   bench_publish [seconds per run, default 30]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "publish/mqttpublisher.h"
#include "tests/support/linerate.h"
#include "tests/support/mqttbroker.h"
#include "tests/support/tempdir.h"

namespace {

using namespace mqtttest;
using SteadyClock = std::chrono::steady_clock;

double RealNow() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

struct Run {
  double processCpu = 0, threadCpu = 0;
  std::vector<double> lineEnds;  // realtime seconds
};

// Feeds `lines` lines at the device's rate into a live recorder, with `observer` watching.
Run Record(int lines, RecordingObserver* observer) {
  CoreRecorder core;
  LiveRecorder& live = core.live;
  if (observer) live.AddObserver(observer);
  core.StartPrimed("meter");
  Run run;
  double cpu0 = ProcessCpu(), thread0 = ThreadCpu();
  const SteadyClock::time_point start = SteadyClock::now();
  for (int i = 0; i < lines; ++i) {
    std::this_thread::sleep_until(start + i * kLineGap);
    std::string line = std::to_string(19995 + i * 7 % 11) + "\r\n";
    run.lineEnds.push_back(RealNow());
    live.TakeBytes(line.data(), static_cast<int>(line.size()));
  }
  run.threadCpu = ThreadCpu() - thread0;
  run.processCpu = ProcessCpu() - cpu0;
  live.Stop();
  if (observer) live.RemoveObserver(observer);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 30;
  const int lines = static_cast<int>(seconds * 4800 / 70);
  if (FindMosquitto().empty() || FindProgram("mosquitto_sub").empty()) {
    std::fprintf(stderr,
                 "mosquitto and mosquitto_sub are needed (Debian packages mosquitto, "
                 "mosquitto-clients).\n");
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

  std::printf("%d lines at 68.6 lines/s, each run\n", lines);
  Run without = Record(lines, nullptr);

  // The subscriber writes each message's topic and the moment it arrived.
  const std::string received = dir.File("received.txt");
  pid_t sub = Spawn({FindProgram("mosquitto_sub"), "-p", std::to_string(broker.port), "-t",
                     "bench/meter/#", "-F", "%t %U"},
                    received);
  auto arrivals = [&](const std::string& topic) {
    std::vector<double> at;
    std::ifstream in(received);
    std::string t;
    double when;
    while (in >> t >> when)
      if (t == topic) at.push_back(when);
    return at;
  };
  MqttOptions o;
  o.host = "127.0.0.1";
  o.port = broker.port;
  o.topic = "bench/meter";
  Run with;
  uint64_t dropped = 0;
  bool complete;
  {
    MqttPublisher publisher(o,
                            [](const std::string& t) { std::fprintf(stderr, "%s\n", t.c_str()); });
    // The state reaches the subscriber once both are connected and it is subscribed.
    WaitFor([&] { return !arrivals("bench/meter/status").empty(); });
    with = Record(lines, &publisher);
    complete = WaitFor([&] { return arrivals("bench/meter/frequency").size() >= size_t(lines); });
    dropped = publisher.Tally().dropped;
  }
  kill(sub, SIGTERM);
  waitpid(sub, nullptr, 0);

  std::vector<double> at = arrivals("bench/meter/frequency");
  std::vector<double> latency;
  for (size_t i = 0; i < at.size() && i < with.lineEnds.size(); ++i)
    latency.push_back((at[i] - with.lineEnds[i]) * 1000);

  const double perValue = 1e6 / lines;
  std::printf("processor time per value without publishing: %.1f us (recorder thread %.1f us)\n",
              without.processCpu * perValue, without.threadCpu * perValue);
  std::printf("processor time per value with publishing:    %.1f us (recorder thread %.1f us)\n",
              with.processCpu * perValue, with.threadCpu * perValue);
  std::printf("added by publishing: %.1f us a value in all, %.1f us on the recorder's thread\n",
              (with.processCpu - without.processCpu) * perValue,
              (with.threadCpu - without.threadCpu) * perValue);
  std::printf("messages received %zu of %d, dropped %llu\n", latency.size(), lines,
              static_cast<unsigned long long>(dropped));
  std::printf("line end to subscriber: median %.2f ms, 99th percentile %.2f ms, worst %.2f ms\n",
              Percentile(latency, 0.5), Percentile(latency, 0.99), Percentile(latency, 1.0));
  return complete ? 0 : 1;
}
