// The main window: its controls, its components and the handlers of its events. It is
// the view of the live recorder and the replayer (live/, replay/), which hold the rules;
// its handlers forward to them.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <string>

#include <functional>
#include <memory>

#include "app/edit.h"
#include "app/filedialog.h"
#include "app/portcombo.h"
#include "chart/chartexport.h"
#include "live/commport.h"
#include "live/liverecorder.h"
#include "live/recorderstate.h"
#include "live/recorderview.h"
#include "publish/mqttsettings.h"
#include "replay/replayer.h"
#include "serial/commint.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class TImage;
class TSpinEdit;
class TForm2;
class DeferredMessages;
class FramePacer;
class MqttPublisher;
class GridWatch;
class GridWatchListener;

class TForm1 : public QWidget, public RecorderView, public StartTimeAsker {
  Q_OBJECT
 public:
  // `exeDir` stands in for the executable's folder (where the settings file lies) when
  // not empty; tests give each window a folder of its own.
  explicit TForm1(std::string exeDir = {}, QWidget* parent = nullptr);
  ~TForm1() override;  // runs FormDestroy while the controls still exist

  // Controls, as designed.
  TImage* Image1;
  QWidget* Panel1;
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
  TEdit *EditFrequenz, *EditRxData, *EditStartZeit, *EditXZeit, *EditDatum;
  TSpinEdit *SpinEditXMax, *SpinOffset;
  QPushButton *Speichern, *StartButt;
  TPortCombo* ComboPort;
  QRadioButton *RadioSeriell, *RadioDatei;
  TFileDialog OpenDialog1{"txt|*.txt|alle|*.*", false, ""};
  TFileDialog SaveDialog1{chart::kSaveFilter, true, ""};
  TComm Comm1;
  DeferredMessages* LiveMessages;  // errors of live reception, shown without holding it up
  FramePacer* Pacer;               // paints the window at most once a frame
  QTimer* LiveTicker;              // the live recorder's second: reconnect, log to disk

  RecorderState S;
  CommPort Port1{Comm1};
  LiveRecorder Live{S, *this, Port1};
  Replayer Replay{S, *this, *this};
  MqttOptions MqttConfig;               // the settings file's section "MQTT"
  std::unique_ptr<MqttPublisher> Mqtt;  // publishes the live recording when that enables it
  std::unique_ptr<GridWatch> Watch;     // the live grid analysis: grid time, events
  std::unique_ptr<GridWatchListener> WatchRelay;  // its events to the status and MQTT

  // Window events.
  void FormCreate();
  void FormClose();
  void FormDestroy();

  // Control events.
  void StartButtClick();
  void SpinEditXMaxChange();
  void SpinOffsetChange();
  void SpeichernClick();

  void Comm1RxChar(TObject* Sender, int Count);

  // Operations of the window.
  void SetValues();
  void CopyChartToImage();

  // Live recording.
  void FileOpen();
  void FileClose();
  void StopRecording();
  void Comm1DeviceLost(const std::string& reason);
  // Publishing to an MQTT broker, when the settings enable it (app/publishing.cpp).
  void StartPublishing();
  void StartPublishingFor(const std::string& device);
  void PublishFor(const std::string& device);
  void StopPublishing();
  void StartGridWatch();
  void StopGridWatch();
  std::string MqttDevice;  // the device whose default topic the publisher has

  // Log replay. A pass is StartZeitLesen then BildZeichnen; ReplayPass runs one and
  // closes the file when an error ends it.
  void StartZeitLesen();
  void BildZeichnen();
  void ReplayPass(const std::function<void()>& between = {});

  // The recorder's view.
  void ShowReceived(const std::string& text) override;
  void ShowXValue(const std::string& text) override;
  void ShowFrequency(const std::string& text) override;
  void ShowStartTime(const std::string& text) override;
  void ShowDate(const std::string& text) override;
  void ShowRecording(bool recording) override;
  ChartSize ChartArea() override;
  void ChartReady(const chart::TBitmap& chart) override;
  void Report(const std::string& text) override;
  void ProcessMessages() override;
  void ShowStatus(const std::string& text) override;
  // The start-time dialog, for a replayed file without header line.
  void AskStartTime(std::string& date, std::string& time) override;

  // Settings file next to the executable.
  void ReadSettings();
  void WriteSettings();
  std::string IniFileName() const { return SettingsDir + "Tavrolin.Ini"; }
  std::string ExeDir;       // directory of the executable, with trailing separator
  std::string SettingsDir;  // where the settings file lives (app/settingsplace.h)

  // The combo box's selected entry: -1 when none is (after typing into the field).
  int ComboPortItemIndex() const;
  // What the settings keep of the port field: the index of a Com port (Port), and the
  // device's name when it is no Com port (Device).
  int StoredPortIndex() const;
  void SetComboPortItemIndex(int index);

  // Outer bounds of the window, frame included, as the settings file keeps them.
  QRect OuterBounds() const;
  void SetOuterLeft(int left);
  void SetOuterTop(int top);
  void SetOuterWidth(int width);
  void SetOuterHeight(int height);
  // The width of a window that has no stored one: every control of the panel in sight,
  // with room for a frame.
  int FirstOuterWidth() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void StartButtSerialPart();
  void StartButtFilePart();
  void CreateControls();
  void WireComm1();
  void WireTicker();
  void WireEvents();
  void ApplyOuterBounds();
  void KeepOnScreen();  // bounds on no screen are moved onto the nearest
  void LayOutChildren();

  QRect outer_{71, 63, 1108, 658};
  int comboIndex_ = -1;
  std::string exeDir_;
  bool framed_ = false;  // the bounds were applied again once the frame was known
  bool destroyed_ = false;
  QElapsedTimer messagesLooked_;  // since pending messages were last processed
};

// The program's two windows, set at program start.
extern TForm1* Form1;
extern TForm2* Form2;
