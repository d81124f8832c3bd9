// Program start: the application, the main window, the hidden start-time dialog, then
// the event loop until the main window closes.

#include <clocale>
#include <cstdio>
#include <string>

#include "app/application.h"
#include "app/qtdialogs.h"
#include "app/stopsignals.h"
#include "app/tavrolin.h"
#include "app/zeit_u.h"
#include "platform/numtext.h"
#include "platform/programinfo.h"
#include "serial/qthandover.h"

namespace {

const char kHelp[] =
    "Usage: tavrolin [-h|--help] [--version]\n"
    "\n"
    "Records and displays the mains frequency. With \"Serial interface\" chosen, Start\n"
    "records from the measuring device on the port in the port field (4800 baud, 8N1)\n"
    "into NetzLog_yyyymmdd_hhmmss.txt in the current folder and draws each value; with\n"
    "\"Read data from file\", Start draws a log file, one second a line from its header\n"
    "(its time marks, NetzLog_x.marks, are for tavrolin-tool's analysis and do not move\n"
    "the line). \"Save bmp\" writes the chart as a BMP or PNG image. The settings are\n"
    "kept in Tavrolin.Ini next to the program, or, for the installed program (in a folder\n"
    "under /usr, /bin or /sbin, or one that cannot be written), in\n"
    "$XDG_CONFIG_HOME/tavrolin/ (~/.config/tavrolin/).\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this text and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "Qt's own options (such as -platform or -style) are taken as Qt takes them.\n";

// Help and version need no display, so they are answered before Qt starts.
bool AnsweredHelpOrVersion(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kHelp, stdout);
      return true;
    }
    if (arg == "--version") {
      std::fputs(plat::VersionText("tavrolin").c_str(), stdout);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredHelpOrVersion(argc, argv)) return 0;
  TApplication app(argc, argv);
  // What Qt did not take is not the program's either.
  if (argc > 1) {
    const std::string arg = argv[1];
    const std::string what = arg[0] == '-' ? "unknown option " : "unknown argument ";
    std::fputs(plat::UsageErrorText("tavrolin", what + arg, kHelp).c_str(), stderr);
    return plat::kExitUsage;
  }
  // Number text never depends on the C locale; the user's separator is taken once.
  std::setlocale(LC_NUMERIC, "C");
  plat::SetDecimalSeparator(plat::SystemDecimalSeparator());
  app.setApplicationDisplayName("Tavrolin");
  QtDialogs dialogs;
  plat::SetDialogs(&dialogs);
  TQtHandOver handOver;  // serial events reach their handlers on this thread
  SetHandOver(&handOver);

  Form1 = new TForm1;
  TForm2 form2;
  Form2 = &form2;
  CloseOnStopSignals(*Form1);  // before the serial component starts its thread
  Form1->show();
  int result = app.exec();
  delete Form1;  // FormDestroy: ends the live log, writes the settings
  Form1 = nullptr;
  SetHandOver(nullptr);
  return result;
}
