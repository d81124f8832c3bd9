// The window's fields repaint only their inside when their text changes and copy their
// frame's part there from a picture: the screen must show exactly what repainting the
// whole window shows, and a field must look as a plain line edit does.
#include "app/edit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScreen>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include "app/panel.h"
#include "app/programfont.h"
#include "tests/support/windowfixture.h"

namespace {

// The cursor stays shown, so that no blink falls between two looks at the screen.
class SteadyCursor {
 public:
  SteadyCursor() { QGuiApplication::styleHints()->setCursorFlashTime(0); }
  ~SteadyCursor() { QGuiApplication::styleHints()->setCursorFlashTime(flashTime_); }

 private:
  int flashTime_ = QGuiApplication::styleHints()->cursorFlashTime();
};

QImage OnScreen(QWidget& window) {
  return window.screen()
      ->grabWindow(window.winId())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// A fresh paint of the widget alone.
QImage Fresh(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the paints of a widget and the region of the last one.
class PaintWatch : public QObject {
 public:
  int paints = 0;
  QRegion last;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints, last = static_cast<QPaintEvent*>(e)->region();
    return false;
  }
};

using Fields = WindowFixture;

TEST_F(Fields, ScreenShowsWhatPaintingTheWholeWindowShowsAfterEveryChange) {
  SteadyCursor steady;
  TForm1& f = Create();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  PaintWatch received, frequency;
  f.EditRxData->installEventFilter(&received);
  f.EditFrequenz->installEventFilter(&frequency);
  auto paintedAfter = [](PaintWatch& watch, const std::function<void()>& act) {
    const int before = watch.paints;
    act();
    return QTest::qWaitFor([&] { return watch.paints > before; }, 30000);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    PaintWatch& painted;
  };
  const Step steps[] = {
      {"focus on the received field", [&] { f.EditRxData->setFocus(); }, received},
      {"a line", [&] { f.ShowReceived("14:03:27 20000"); }, received},
      {"the next", [&] { f.ShowReceived("14:03:28 19911"); }, received},
      {"a text wider than the field",
       [&] { f.ShowReceived("14:03:28 19911 and much more than fits"); }, received},
      {"a short one again", [&] { f.ShowReceived("1"); }, received},
      {"nothing", [&] { f.ShowReceived(""); }, received},
      {"a frequency", [&] { f.ShowFrequency("50.251"); }, frequency},
      {"focus on the frequency", [&] { f.EditFrequenz->setFocus(); }, frequency},
      {"the focused field's next value", [&] { f.ShowFrequency("49.987"); }, frequency},
      {"its text selected", [&] { f.EditFrequenz->selectAll(); }, frequency},
      {"a value over the selection", [&] { f.ShowFrequency("50.000"); }, frequency},
      {"focus elsewhere", [&] { f.EditRxData->setFocus(); }, frequency},
      {"the unfocused field's next value", [&] { f.ShowFrequency("50.111"); }, frequency},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(paintedAfter(step.painted, step.act)) << step.what;
    const QImage shown = OnScreen(f);
    ASSERT_TRUE(paintedAfter(step.painted, [&] { f.update(); })) << step.what;
    EXPECT_TRUE(shown == OnScreen(f)) << step.what;
  }
  // A new text repaints the inside only, not the frame.
  ASSERT_TRUE(paintedAfter(received, [&] { f.ShowReceived("14:03:29 20000"); }));
  EXPECT_EQ(received.last, QRegion(f.EditRxData->Inside()));
}

TEST(Field, LooksAsALineEditDoes) {
  SteadyCursor steady;
  QWidget window;
  window.setFont(ProgramFont());
  TEdit* field = new TEdit(&window);
  QLineEdit* plain = new QLineEdit(&window);
  field->setGeometry(8, 8, 89, 21);
  plain->setGeometry(8, 40, 89, 21);
  window.resize(120, 70);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  for (const char* text :
       {"", "14:03:27 20000", "50.251", "0.0000", "a text far too long to fit in"}) {
    field->ShowText(text);
    plain->setText(text);
    for (bool focused : {false, true}) {
      SCOPED_TRACE(std::string(text) + (focused ? ", focused" : ""));
      if (focused)
        field->setFocus();
      else
        field->clearFocus();
      const QImage fieldLook = Fresh(*field);
      if (focused) plain->setFocus();
      EXPECT_TRUE(fieldLook == Fresh(*plain));
      plain->clearFocus();
    }
  }
}

TEST(Panel, LooksAsARaisedPanelFrameDoes) {
  QWidget window;
  TPanel* panel = new TPanel(&window);
  QFrame* plain = new QFrame(&window);
  plain->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setGeometry(0, 0, 120, 62);
  plain->setGeometry(0, 70, 120, 62);
  window.resize(120, 140);
  EXPECT_TRUE(Fresh(*panel) == Fresh(*plain));
}

}  // namespace
