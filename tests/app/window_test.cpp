/*
 * Tests of the main window, driven through its own controls and read back from them. Each test
 * gets a form from the fixture's Create(), which can be given the text of a settings file, then
 * clicks, types or calls form methods and compares texts, geometry and the state in S. The
 * fixture's dialogs and dir members show which messages or file names came up and where the
 * program lives. Tests about focus or painting show the window first, since both depend on it.
 */
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "app/image.h"
#include "app/spinedit.h"
#include "tests/support/labelcheck.h"
#include "tests/support/windowfixture.h"

namespace {

using Window = WindowFixture;

TEST_F(Window, ControlsSitWhereDesigned) {
  TForm1& f = Create();
  struct Row {
    QWidget* w;
    QRect rect;
    QString text;
  };
  // Positions are relative to Panel1, the parent checked for each row. The text column holds what
  // the control displays at the start, so for ComboPort it is the current entry.
  const Row rows[] = {
      {f.Label1, {8, 12, 49, 13}, "Received:"},
      {f.Label3, {8, 32, 83, 13}, "Tavrolin:"},
      {f.Label2, {192, 12, 40, 13}, "X-Value:"},
      {f.Label9, {325, 10, 26, 13}, "Date:"},
      {f.Label7, {325, 38, 47, 13}, "Start time:"},
      {f.Label4, {456, 10, 30, 13}, "XMax:"},
      {f.Label5, {456, 38, 31, 13}, "Offset:"},
      {f.Label6, {536, 8, 28, 13}, "Hours"},
      {f.Label8, {536, 40, 28, 13}, "Hours"},
      {f.EditFrequenz, {96, 32, 57, 21}, ""},
      {f.EditRxData, {96, 8, 89, 21}, ""},
      {f.EditStartZeit, {376, 34, 73, 21}, ""},
      {f.EditXZeit, {232, 8, 73, 21}, ""},
      {f.SpinEditXMax, {488, 5, 41, 22}, "2"},
      {f.Speichern, {656, 8, 81, 25}, "Save bmp"},
      {f.StartButt, {576, 8, 73, 25}, "Start"},
      {f.ComboPort, {752, 8, 65, 21}, "Com1"},
      {f.RadioSeriell, {848, 8, 113, 17}, "Serial interface"},
      {f.RadioDatei, {848, 32, 137, 17}, "Read data from file"},
      {f.SpinOffset, {488, 34, 41, 22}, "0"},
      {f.EditDatum, {376, 8, 73, 21}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text.toStdString());
    EXPECT_EQ(r.w->parentWidget(), f.Panel1);
    if (qobject_cast<QLabel*>(r.w)) {  // labels take the width of their text
      EXPECT_EQ(r.w->pos(), r.rect.topLeft());
      // Only a minimum height is asked of a label, and its width is left open, because both follow
      // the font in use.
      EXPECT_GE(r.w->height(), r.rect.height());
    } else {
      EXPECT_EQ(r.w->geometry(), r.rect);
    }
    // Stays empty if no cast matches; where several match, the last one decides. Push buttons and
    // radio buttons are both read through QAbstractButton.
    QString text;
    if (auto* l = qobject_cast<QLabel*>(r.w)) text = l->text();
    if (auto* e = qobject_cast<QLineEdit*>(r.w)) text = e->text();
    if (auto* b = qobject_cast<QAbstractButton*>(r.w)) text = b->text();
    if (auto* c = qobject_cast<QComboBox*>(r.w)) text = c->currentText();
    if (auto* s = qobject_cast<TSpinEdit*>(r.w)) text = s->Text();
    EXPECT_EQ(text, r.text);
  }
  EXPECT_EQ(f.windowTitle(), "Tavrolin");
  EXPECT_EQ(f.font().pixelSize(), 11);
  QStringList items;
  for (int i = 0; i < f.ComboPort->count(); ++i) items << f.ComboPort->itemText(i);
  EXPECT_EQ(items.join(","), "Com1,Com2,Com3,Com4,Com5,Com6,Com7,Com8,Com9");
  EXPECT_TRUE(f.ComboPort->isEditable());
}

TEST_F(Window, LabelsShowTheirWholeText) {
  TForm1& f = Create();
  f.show();
  ExpectLabelsShowWholeText(f);
}

TEST_F(Window, PanelAtTheBottomAndImageFillsTheRest) {
  TForm1& f = Create();
  f.SetOuterWidth(1100);
  f.SetOuterHeight(624);
  // The panel keeps its height of 62 and the image gets what is left: 624 - 62 = 562. The outer
  // size has no frame to subtract here.
  EXPECT_EQ(f.Panel1->geometry(), QRect(0, 562, 1100, 62));
  EXPECT_EQ(f.Image1->geometry(), QRect(0, 0, 1100, 562));
}

TEST_F(Window, TabOrderRunsAsDesigned) {
  TForm1& f = Create();
  QWidget* order[] = {f.EditFrequenz, f.EditRxData, f.EditStartZeit, f.EditXZeit,
                      f.SpinEditXMax, f.Speichern,  f.StartButt,     f.ComboPort,
                      f.RadioSeriell, f.RadioDatei, f.SpinOffset,    f.EditDatum};
  f.show();
  // Qt gives keyboard focus only within the active window; without this, focusWidget() would not
  // return the field focused next.
  QApplication::setActiveWindow(&f);
  f.EditFrequenz->setFocus();
  // Focus may sit on an inner child, such as the line edit of the editable combo box, so a
  // descendant counts as its control. -1 means focus is on none of them.
  auto owner = [&](QWidget* w) -> int {
    for (size_t i = 0; i < std::size(order); ++i)
      if (w == order[i] || order[i]->isAncestorOf(w)) return static_cast<int>(i);
    return -1;
  };
  // Starts at 1 because entry 0 was focused directly. Every Tab must move exactly one place, so
  // the two radio buttons are separate stops.
  for (size_t i = 1; i < std::size(order); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(owner(QApplication::focusWidget()), static_cast<int>(i));
  }
}

TEST_F(Window, FirstStartWithoutSettingsFile) {
  TForm1& f = Create();
  EXPECT_EQ(f.ComboPortItemIndex(), 0);
  EXPECT_EQ(f.ComboPort->currentText(), "Com1");
  EXPECT_EQ(f.SpinEditXMax->Text(), "2");
  EXPECT_EQ(f.SpinOffset->Text(), "0");
  // Wide enough for every control; on the test's screen (800 pixels) as wide as that.
  EXPECT_EQ(f.OuterBounds(), QRect(10, 10, 800, 300));
  EXPECT_TRUE(f.RadioSeriell->isChecked());
  EXPECT_FALSE(f.RadioDatei->isChecked());
  for (QLineEdit* e : {f.EditFrequenz, f.EditRxData, f.EditStartZeit, f.EditXZeit, f.EditDatum})
    EXPECT_TRUE(e->text().isEmpty());
  EXPECT_FALSE(f.S.ChartBmp);
  EXPECT_EQ(f.S.XMax, 2);
  // 49.5 and 50.5 have exact binary forms, so comparing them with EXPECT_EQ needs no tolerance.
  EXPECT_EQ(f.S.YMin, 49.5);
  EXPECT_EQ(f.S.YMax, 50.5);
  EXPECT_EQ(f.ExeDir, dir.path.string() + "/");
  EXPECT_EQ(f.SettingsDir, f.ExeDir);  // a folder the program may write to
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Window, RadioButtonsFormOneGroup) {
  TForm1& f = Create();
  f.RadioDatei->click();
  EXPECT_TRUE(f.RadioDatei->isChecked());
  EXPECT_FALSE(f.RadioSeriell->isChecked());
  f.RadioSeriell->click();
  EXPECT_TRUE(f.RadioSeriell->isChecked());
  EXPECT_FALSE(f.RadioDatei->isChecked());
}

// Clicked again, or its Space key pressed, a selected button stays selected: a mode is
// never left unselected by the user.
TEST_F(Window, SelectedRadioButtonStaysSelectedWhenClickedAgain) {
  TForm1& f = Create();
  for (QRadioButton* radio : {f.RadioSeriell, f.RadioDatei}) {
    QRadioButton* other = radio == f.RadioSeriell ? f.RadioDatei : f.RadioSeriell;
    QTest::mouseClick(radio, Qt::LeftButton);
    ASSERT_TRUE(radio->isChecked());
    // The first click selects the button whatever was set before; this second one is the case
    // under test.
    QTest::mouseClick(radio, Qt::LeftButton);
    EXPECT_TRUE(radio->isChecked());
    EXPECT_FALSE(other->isChecked());
    radio->setFocus();
    QTest::keyClick(radio, Qt::Key_Space);
    EXPECT_TRUE(radio->isChecked());
    EXPECT_FALSE(other->isChecked());
  }
}

TEST_F(Window, NeitherModeStartDoesNothing) {
  // Clicking cannot clear both buttons, so the settings text is what brings the window into this
  // state.
  TForm1& f = Create("[Values]\r\nSerial=0\r\nFile=0\r\n");
  EXPECT_FALSE(f.RadioSeriell->isChecked());
  EXPECT_FALSE(f.RadioDatei->isChecked());
  f.StartButt->click();
  EXPECT_TRUE(dialogs.offeredNames.empty());  // no open dialog
  EXPECT_FALSE(f.Comm1.Enabled());
  EXPECT_EQ(f.StartButt->text(), "Start");
  EXPECT_FALSE(f.Live.LogOpen());
}

TEST_F(Window, ComboIndexFollowsChoiceAndTyping) {
  TForm1& f = Create();
  f.ComboPort->setCurrentIndex(2);
  // setCurrentIndex() does not emit activated(), which Qt sends only for a choice by the user, so
  // the test emits it itself.
  emit f.ComboPort->activated(2);
  EXPECT_EQ(f.ComboPortItemIndex(), 2);
  // With the extra letter the text matches no entry of the list, hence -1.
  QTest::keyClicks(f.ComboPort->lineEdit(), "x");
  EXPECT_EQ(f.ComboPortItemIndex(), -1);
}

TEST_F(Window, ClosingWithoutChartWritesSettings) {
  Create();
  // The form is gone after this call, so no reference to it is kept above. Port=0 is the index of
  // Com1, not the number in its name.
  std::string ini = CloseAndDestroy();
  EXPECT_NE(ini.find("Port=0"), std::string::npos);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Window, ChartIsShownOnlyWhenCopied) {
  TForm1& f = Create();
  f.SetOuterWidth(400);
  f.SetOuterHeight(300);
  f.SetValues();
  ASSERT_TRUE(f.S.ChartBmp);
  EXPECT_EQ(f.S.ChartBmp->Width(), 400);
  // 300 less the panel's 62 rows.
  EXPECT_EQ(f.S.ChartBmp->Height(), 238);
  // SetValues() draws into S.ChartBmp only; the image stays empty until CopyChartToImage().
  EXPECT_TRUE(f.Image1->Picture().isNull());
  f.CopyChartToImage();
  QImage shown = f.Image1->Picture();
  ASSERT_FALSE(shown.isNull());
  // The green tolerance line at 50.02 Hz: row 0 + (218 * 0.48) = 104.64 -> 105.
  int row = 105;
  // The factor 0.48 is (50.5 - 50.02) / (50.5 - 49.5), the distance from the upper end of the
  // range. Column 200 is the middle of the 400 wide chart.
  EXPECT_EQ(shown.pixel(200, row), qRgb(0, 128, 0));
}

// The texts a field showed whenever it was painted.
class PaintedTexts : public QObject {
 public:
  std::vector<QString> texts;
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The cast is unchecked, so this filter may be installed on a QLineEdit only. Returning false
    // lets the field go on to paint itself.
    if (e->type() == QEvent::Paint) texts.push_back(static_cast<QLineEdit*>(watched)->text());
    return false;
  }
};

TEST_F(Window, ChangesOfOneFrameArePaintedTogetherAndTheLastOneIsShown) {
  TForm1& f = Create();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  // Lets the paints caused by showing the window pass before the filter starts to count.
  QTest::qWait(50);
  PaintedTexts painted;
  f.EditRxData->installEventFilter(&painted);
  // Received lines a few milliseconds apart, each handled as the live recorder does: the
  // window paints at most once a frame of the screen (60 Hz here), yet shows the last.
  QString last;
  QElapsedTimer burst;
  burst.start();
  for (int i = 0; i < 30; ++i) {
    last = QString("14:03:27 %1").arg(20000 + i);
    f.ShowReceived(last.toStdString());
    EXPECT_EQ(f.EditRxData->text(), last);  // the field is set at once
    f.ProcessMessages();
    // qSleep() runs no events, so painting during the burst happens only in ProcessMessages().
    QTest::qSleep(2);
  }
  // A burst of 60 ms gives 60 * 60 / 1000 + 1 = 4 frames.
  const qint64 frames = burst.elapsed() * 60 / 1000 + 1;
  // The last text may be painted only after the burst, hence the wait here and the one extra paint
  // allowed below.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !painted.texts.empty() && painted.texts.back() == last; }, 30000));
  ASSERT_FALSE(painted.texts.empty());
  // On a slow machine the frame count alone could allow a paint for each of the 30 texts: 500 ms
  // gives 31 frames. The cap of 20 still demands that some are merged.
  EXPECT_LE(painted.texts.size(), static_cast<size_t>(std::min<qint64>(frames + 1, 20)));
  EXPECT_EQ(painted.texts.back(), last);
}

TEST_F(Window, FieldTypedIntoShowsTheNextValueThoughItIsTheSame) {
  TForm1& f = Create();
  f.ShowFrequency("50.000");
  QTest::keyClicks(f.EditFrequenz, "9");
  ASSERT_EQ(f.EditFrequenz->text(), "50.0009");
  // The same value as before must be written again; skipping it as unchanged would leave the typed
  // 50.0009 standing.
  f.ShowFrequency("50.000");
  EXPECT_EQ(f.EditFrequenz->text(), "50.000");
}

}  // namespace
