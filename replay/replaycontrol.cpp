// Starting replay passes from the window: Start in file mode chooses a file and draws
// it; the XMax and Offset spin edits draw it again.
#include <QRadioButton>

#include "app/spinedit.h"
#include "app/tavrolin.h"

void TForm1::StartButtFilePart() {
  if (!RadioDatei->isChecked()) return;
  // A click that arrives while a pass is drawing (between its lines) is ignored: two
  // passes must never read one file at the same time.
  if (S.PassRunning) return;
  if (!OpenDialog1.Execute()) return;
  S.LineNo = 0;
  S.ReplayReady = true;
  S.PenUp = true;
  S.StartAsked = false;
  ReplayPass([this] { S.OffsetHours = SpinOffset->Value(); });
}

void TForm1::SpinEditXMaxChange() {
  S.XMax = SpinEditXMax->Value();
  if (!RadioDatei->isChecked()) return;
  S.PenUp = true;
  if (!S.ReplayBusy) ReplayPass();
}

void TForm1::SpinOffsetChange() {
  if (!RadioDatei->isChecked()) return;
  S.PenUp = true;
  S.OffsetHours = SpinOffset->Value();
  if (!S.ReplayBusy) ReplayPass();
}
