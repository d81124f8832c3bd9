// Publishing the live recording to an MQTT broker, when the settings file enables it:
// the publisher watches the live recorder; an outage is told once, as the other messages
// of live reception are.
#include <QMetaObject>

#include "app/tavrolin.h"
#include "gridwatch/gridwatch.h"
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

namespace {
// Each frequency event is one line in the window's status; with a publisher, events and
// (once a minute) the grid time go to the broker too.
class WindowGridRelay : public GridWatchListener {
 public:
  explicit WindowGridRelay(TForm1& form) : form_(form) {}
  void GridTimeMoved(const std::string& json, bool newMinute) override {
    if (newMinute && form_.Mqtt) form_.Mqtt->PublishGridTime(json);
  }
  void EventFound(const std::string& json, const std::string& line) override {
    form_.ShowStatus(line);
    if (form_.Mqtt) form_.Mqtt->PublishEvent(json);
  }

 private:
  TForm1& form_;
};
}  // namespace

void TForm1::StartGridWatch() {
  Watch = std::make_unique<GridWatch>();
  WatchRelay = std::make_unique<WindowGridRelay>(*this);
  Watch->AddListener(WatchRelay.get());
  Live.AddObserver(Watch.get());
}

void TForm1::StopGridWatch() {
  if (!Watch) return;
  Live.RemoveObserver(Watch.get());
  Watch.reset();
  WatchRelay.reset();
}
