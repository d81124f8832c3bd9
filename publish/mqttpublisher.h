// Publishes a live recording to an MQTT broker: each accepted value to <topic>/frequency
// (QoS 1, not retained), the recorder's state to <topic>/status (retained, "offline" as
// the last will and at the end), what it says of its clock to <topic>/clock (retained),
// and on request Home Assistant's discovery config.
//
// Recording never waits for the broker: the recorder's calls only put into a bounded
// outbox; a thread of the publisher's own connects, sends and reconnects with a growing
// pause. A broker that is away costs values on the broker only (the oldest queued ones
// are dropped and counted), never in the log. A value counts as published once the
// broker has acknowledged it: one handed on as the connection failed is sent again after
// the reconnect (a subscriber may then see it twice), so the count of values dropped is
// all that is lost. At most a window of values awaits the broker's acknowledgement; while
// it is full (a frozen broker) the thread waits on the connection, using no processor. An outage is
// told once when it begins and once when publishing resumes, and values never acknowledged by the
// end once then, through notes that may be called on that thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "live/recordingobserver.h"
#include "publish/mqttsettings.h"

class MqttPublisher : public RecordingObserver {
 public:
  using Note = std::function<void(const std::string& text)>;

  // Starts publishing at once (the state "stopped" until told otherwise). Raises
  // std::runtime_error with a message for options that cannot work: no host, a port
  // out of range, a topic with "+" or "#", a password file that cannot be read or has
  // no user to go with it, a CA file that cannot be used.
  MqttPublisher(const MqttOptions& options, Note outage, Note resumed = {});
  // Sends what is still queued and "offline" while the broker takes them (at most
  // finishWait), then disconnects.
  ~MqttPublisher() override;
  MqttPublisher(const MqttPublisher&) = delete;
  MqttPublisher& operator=(const MqttPublisher&) = delete;

  void ValueAccepted(plat::TDateTime when, const std::string& value, double frequency) override;
  void StatusChanged(RecordingStatus status) override;
  // The live grid analysis: each frequency event to <topic>/event (QoS 1, not retained),
  // the grid time to <topic>/gridtime (retained; the caller sends it once a minute).
  void PublishEvent(const std::string& json);
  void PublishGridTime(const std::string& json);
  void RecordingEnded(const std::string& why) override;
  // What the recorder says of its clock, to <topic>/clock (retained): the status topic
  // keeps its words, which Home Assistant's availability and users' scripts compare.
  void ClockNoted(const std::string& text) override;

  struct Counts {
    uint64_t published = 0;     // values handed to the connection
    uint64_t acknowledged = 0;  // of those, the ones the broker confirmed
    uint64_t dropped = 0;       // values given up while the broker was away or slow
    uint64_t outages = 0;       // times the broker could not be reached or went away
    uint64_t attempts = 0;      // connections tried
    bool connected = false;
  };
  Counts Tally() const;

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};
