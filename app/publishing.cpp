// Publishing the live recording to an MQTT broker, when the settings file enables it:
// the publisher watches the live recorder; an outage is told once, as the other messages
// of live reception are.
#include <QMetaObject>

#include "app/tavrolin.h"
#include "publish/mqttpublisher.h"

// Without a topic in the settings the publisher's topic carries the device, the one in
// the port field until a Start names another (StartPublishingFor).
void TForm1::StartPublishing() {
  StartPublishingFor(ComboPort->currentText().toStdString());
}

void TForm1::StartPublishingFor(const std::string& device) {
  if (!MqttConfig.enabled) return;
  MqttOptions options = MqttConfig;
  if (options.topic.empty()) options.topic = DefaultTopic(device);
  try {
    // The note comes on the publisher's thread; the window shows it on its own.
    Mqtt = std::make_unique<MqttPublisher>(options, [this](const std::string& text) {
      QMetaObject::invokeMethod(
          this, [this, text] { Report(text); }, Qt::QueuedConnection);
    });
  } catch (const std::exception& e) {
    Report(e.what());
    return;
  }
  MqttDevice = device;
  Live.AddObserver(Mqtt.get());
}

// A Start on another device moves a publisher with the default topic to that device's.
void TForm1::PublishFor(const std::string& device) {
  if (!Mqtt || !MqttConfig.topic.empty() || device == MqttDevice) return;
  StopPublishing();
  StartPublishingFor(device);
}

void TForm1::StopPublishing() {
  if (!Mqtt) return;
  Live.RemoveObserver(Mqtt.get());
  Mqtt.reset();
}
