// A publisher in a process of its own, for the test of the last will: it publishes the
// state "recording" to the broker given and waits to be killed.
//   publish_child PORT TOPIC
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "publish/mqttpublisher.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  MqttOptions o;
  o.host = "127.0.0.1";
  o.port = std::atoi(argv[1]);
  o.topic = argv[2];
  MqttPublisher publisher(
      o, [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
  publisher.StatusChanged(RecordingStatus::Recording);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
