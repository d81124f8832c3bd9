// Program start: the application, the main window, the hidden start-time dialog, then
// the event loop until the main window closes.

#include <clocale>

#include "app/application.h"
#include "app/qtdialogs.h"
#include "app/tavrolin.h"
#include "app/zeit_u.h"
#include "platform/numtext.h"
#include "serial/qthandover.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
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
  Form1->show();
  int result = app.exec();
  delete Form1;  // FormDestroy: ends the live log, writes the settings
  Form1 = nullptr;
  SetHandOver(nullptr);
  return result;
}
