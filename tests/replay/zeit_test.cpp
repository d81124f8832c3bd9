/*
 * Exercises the start time form TForm2 through its own widgets: their geometry and tab order, the
 * room its labels have, which texts the OK button accepts, and which keys leave it open. Each
 * test, and each row of the OK table, builds a fresh form, so no typed text or visibility carries
 * over. Where a message may come up, a TestDialogs object is made before the form and its message
 * list is read afterwards.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/zeit_u.h"
#include "tests/support/labelcheck.h"
#include "tests/support/testdialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(StartTimeDialog, LaidOutAsDesigned) {
  TForm2 f;
  EXPECT_EQ(f.windowTitle(), "Form2");
  EXPECT_EQ(f.pos(), QPoint(403, 171));
  struct Row {
    QWidget* w;
    QRect rect;
    QString text;
    bool bold;
  } rows[] = {
      {f.Label1, {8, 32, 70, 16}, "Start time:", true},
      {f.Label3, {176, 32, 141, 13}, "Recording start time hh:mm:ss", false},
      {f.Label2, {40, 64, 38, 16}, "Date:", true},
      {f.Label4, {176, 72, 141, 13}, "Recording start date dd.mm.jjjj", false},
      {f.EditStartZeit, {80, 32, 81, 21}, "", false},
      {f.EditDatum, {80, 64, 81, 21}, "", false},
      {f.ButtonOK, {80, 96, 81, 25}, "OK", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text.toStdString());
    EXPECT_EQ(r.w->font().bold(), r.bold);
    if (auto* l = qobject_cast<QLabel*>(r.w)) {  // labels take the width of their text
      EXPECT_EQ(l->text(), r.text);
      EXPECT_EQ(l->pos(), r.rect.topLeft());
      EXPECT_GE(l->height(), r.rect.height());
    } else {
      EXPECT_EQ(r.w->geometry(), r.rect);
    }
  }
  EXPECT_FALSE(f.ButtonOK->isDefault());
  EXPECT_FALSE(f.ButtonOK->autoDefault());
  // Steps once before testing, so the starting widget is not its own answer, then passes over
  // widgets that take no focus. Qt's focus chain is a ring, so the loop ends as long as one widget
  // accepts focus.
  auto nextStop = [](QWidget* w) {
    do w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus);
    return w;
  };
  EXPECT_EQ(nextStop(f.EditStartZeit), f.ButtonOK);
  EXPECT_EQ(nextStop(f.ButtonOK), f.EditDatum);
}

TEST(StartTimeDialog, LabelsShowTheirWholeText) {
  TForm2 f;
  f.show();
  ExpectLabelsShowWholeText(f);
}

// Letters pass where digits would stand, so acceptance depends on lengths and separators alone:
// "ab:cd:ef" closes the form, "12:30" does not.
TEST(StartTimeDialog, OkChecksOnlyTheShapes) {
  struct Case {
    const char* time;
    const char* date;
    bool closes;
  } cases[] = {
      {"12:30:00", "24.12.2023", true},
      {"12:30", "24.12.2023", false},
      {"12:30:00", "24.12.23", false},
      {"12:30:00", "24/12/2023", false},
      {"12:30:00", "24-12-2023", false},
      {"ab:cd:ef", "xx.yy.zzzz", true},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.time) + " " + c.date);
    TestDialogs dialogs;
    TForm2 f;
    f.show();
    f.EditStartZeit->setText(c.time);
    f.EditDatum->setText(c.date);
    f.ButtonOK->click();
    EXPECT_EQ(f.isVisible(), !c.closes);
    EXPECT_EQ(dialogs.messages.size(), c.closes ? 0u : 1u);
    if (!c.closes) {
      EXPECT_EQ(dialogs.messages[0], "Eingabefehler");
    }
    EXPECT_EQ(f.EditStartZeit->text(), c.time);  // texts stay as typed
  }
}

TEST(StartTimeDialog, EnterAndEscapeDoNotCloseIt) {
  TestDialogs dialogs;
  TForm2 f;
  f.EditStartZeit->setText("12:30:00");
  f.EditDatum->setText("24.12.2023");
  bool stillOpen = false;
  // The zero timer fires only once ExecModal runs its event loop. Both texts are acceptable, so a
  // key that triggered OK would close the form and leave stillOpen false.
  QTimer::singleShot(0, &f, [&] {
    QTest::keyClick(f.EditDatum, Qt::Key_Return);
    QTest::keyClick(&f, Qt::Key_Escape);
    stillOpen = f.isVisible();
    f.close();  // the close box closes it without checks
  });
  f.ExecModal();
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(f.isVisible());
}

}  // namespace
