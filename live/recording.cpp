// Starting and stopping live recording: the log is started before the port is opened
// and ended after the port is closed.
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "app/tavrolin.h"
#include "live/deferredmessages.h"

void TForm1::StartButtSerialPart() {
  if (!RadioSeriell->isChecked()) return;
  if (Comm1.Enabled()) {
    StopRecording();
    return;
  }
  FileOpen();
  Comm1.SetDeviceName(ComboPort->currentText().toStdString());
  Comm1.Open();
  S.XValue = 0;
  StartButt->setText("Stop");
}

void TForm1::StopRecording() {
  Comm1.Close();
  StartButt->setText("Start");
  FileClose();
}

void TForm1::Comm1DeviceLost(const std::string& reason) {
  if (!Comm1.Enabled()) return;
  std::string port = Comm1.DeviceName();
  // Stop as the Stop button does, so the log keeps every accepted value, then say so.
  try {
    StopRecording();
  } catch (const std::exception& e) {
    LiveMessages->Post(e.what());
  }
  LiveMessages->Post("The connection to " + port + " was lost (" + reason +
                     "). Recording has stopped; the log file " + S.LogFileName +
                     " holds every value received until then.");
}
