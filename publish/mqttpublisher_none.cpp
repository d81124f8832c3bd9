// A build without libmosquitto: asking it to publish says so.
#include <stdexcept>

#include "publish/mqttpublisher.h"

// Implements MqttPublisher with a constructor that always throws, so no object comes to exist and
// the empty methods only satisfy the linker.
struct MqttPublisher::Session {};

MqttPublisher::MqttPublisher(const MqttOptions&, Note, Note) {
  throw std::runtime_error(
      "MQTT: this build of Tavrolin cannot publish (built without libmosquitto).");
}

// Defaulted after Session is defined, because unique_ptr cannot delete an incomplete type.
MqttPublisher::~MqttPublisher() = default;

void MqttPublisher::ValueAccepted(plat::TDateTime, const std::string&, double) {}

void MqttPublisher::StatusChanged(RecordingStatus) {}
void MqttPublisher::PublishEvent(const std::string&) {}
void MqttPublisher::PublishGridTime(const std::string&) {}
void MqttPublisher::RecordingEnded(const std::string&) {}
void MqttPublisher::ClockNoted(const std::string&) {}

MqttPublisher::Counts MqttPublisher::Tally() const {
  return {};
}
