// window_soak PORT FOLDER
//
// The main window (offscreen) recording from PORT into FOLDER as a user would start it:
// serial mode, the port typed in, Start. Its boxes are answered at once; each box and
// each change of the caption is printed on standard error with the time, in the form
// recorder_soak.py reads. SIGTERM presses Stop and closes the window (the log is ended
// and the settings written, in a folder of their own), then the program exits. For
// recorder_soak.py --window; not a test of its own.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/tavrolin.h"
#include "app/zeit_u.h"
#include "serial/qthandover.h"
#include "tests/support/tempdir.h"
#include "tests/support/testdialogs.h"

namespace {

std::atomic<bool> g_stop{false};

void Print(const std::string& kind, const std::string& text) {
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::fprintf(stderr, "%.3f %s: %s\n", now, kind.c_str(), text.c_str());
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_soak PORT FOLDER\n");
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const std::string port = argv[1];
  std::filesystem::current_path(argv[2]);  // the logs go into the current folder
  TempDir settings;

  TestDialogs dialogs;
  dialogs.onMessage = [](const std::string& text) { Print("box", text); };
  TQtHandOver handOver;
  SetHandOver(&handOver);
  TForm2 form2;
  Form2 = &form2;
  auto* form = new TForm1(settings.path.string());
  Form1 = form;
  form->show();
  form->RadioSeriell->setChecked(true);
  form->ComboPort->setEditText(QString::fromStdString(port));
  form->StartButt->click();
  if (!form->Comm1.Enabled()) {
    Print("box", "could not start recording");
    return 1;
  }

  std::signal(SIGTERM, [](int) { g_stop = true; });
  QString caption;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (form->windowTitle() != caption) {
      caption = form->windowTitle();
      Print("caption", caption.toStdString());
    }
    if (!g_stop) return;
    poll.stop();
    form->StartButt->click();  // Stop
    Print("caption", "stopped");
    form->close();
  });
  poll.start(50);
  QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
  app.exec();
  delete form;  // ends the live log, writes the settings
  Form1 = nullptr;
  SetHandOver(nullptr);
  return 0;
}
