// Publishing the live recording to an MQTT broker, when the settings file enables it:
// the publisher watches the live recorder; an outage is told once, as the other messages
// of live reception are.
#include <QMetaObject>

#include "app/tavrolin.h"
#include "publish/mqttpublisher.h"

void TForm1::StartPublishing() {
  if (!MqttConfig.enabled) return;
  try {
    // The note comes on the publisher's thread; the window shows it on its own.
    Mqtt = std::make_unique<MqttPublisher>(MqttConfig, [this](const std::string& text) {
      QMetaObject::invokeMethod(
          this, [this, text] { Report(text); }, Qt::QueuedConnection);
    });
  } catch (const std::exception& e) {
    Report(e.what());
    return;
  }
  Live.AddObserver(Mqtt.get());
}

void TForm1::StopPublishing() {
  if (!Mqtt) return;
  Live.RemoveObserver(Mqtt.get());
  Mqtt.reset();
}
