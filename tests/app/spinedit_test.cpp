/*
 * Drives a spin edit through typed text, program calls, buttons and arrow keys, and checks its
 * text, value and change signals. Typing may leave a number beyond the bounds in place, while
 * losing focus, SetValue and the steps bring it within 1 to 50.
 */
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/spinedit.h"

namespace {

struct SpinFixture : ::testing::Test {
  QWidget window;
  // Bounds 1 and 50, starting at 5. The window is the parent and deletes both children, so it must
  // be declared before them.
  TSpinEdit* spin = new TSpinEdit(1, 50, 5, &window);
  QLineEdit* other = new QLineEdit(&window);
  SpinFixture() {
    spin->setGeometry(0, 0, 41, 22);
    other->setGeometry(0, 30, 50, 20);
    window.show();
    QApplication::setActiveWindow(&window);
  }
  void Type(const char* text) {
    spin->Edit()->setFocus();
    // With the old text selected, the first key replaces it.
    spin->Edit()->selectAll();
    QTest::keyClicks(spin->Edit(), text);
  }
};

TEST_F(SpinFixture, TextThatIsNoNumberReadsAsMinimum) {
  // The last text is a whole number, but too large for a 32-bit int.
  for (const char* text : {"", "abc", "4.5", "99999999999"}) {
    spin->Edit()->setText(text);
    EXPECT_EQ(spin->Value(), 1) << text;
  }
}

TEST_F(SpinFixture, TypedValueBeyondBoundsIsKeptUntilFocusLeaves) {
  QSignalSpy changes(spin, &TSpinEdit::changed);
  Type("99");
  EXPECT_EQ(spin->Text(), "99");
  EXPECT_EQ(spin->Value(), 99);
  EXPECT_EQ(changes.count(), 2);  // "9", then "99"
  // Losing focus cuts 99 to 50, which raises the third change.
  other->setFocus();
  EXPECT_EQ(spin->Text(), "50");
  EXPECT_EQ(changes.count(), 3);
}

TEST_F(SpinFixture, ProgramSetValueClampsAndRaisesChangeOnlyWhenTextChanges) {
  QSignalSpy changes(spin, &TSpinEdit::changed);
  spin->SetValue(5);
  EXPECT_EQ(changes.count(), 0);
  spin->SetValue(0);
  EXPECT_EQ(spin->Text(), "1");
  spin->SetValue(80);
  EXPECT_EQ(spin->Text(), "50");
  // One for 5 to 1 and one for 1 to 50; setting 5 again raised none.
  EXPECT_EQ(changes.count(), 2);
}

TEST_F(SpinFixture, ButtonsAndArrowKeysStepWithinBounds) {
  spin->SetValue(49);
  spin->UpButton()->click();
  EXPECT_EQ(spin->Text(), "50");
  spin->UpButton()->click();
  EXPECT_EQ(spin->Text(), "50");
  spin->Edit()->setFocus();
  QTest::keyClick(spin->Edit(), Qt::Key_Down);
  EXPECT_EQ(spin->Text(), "49");
  spin->SetValue(1);
  spin->DownButton()->click();
  EXPECT_EQ(spin->Text(), "1");
  // From a text beyond the bounds a step lands inside them.
  spin->Edit()->setText("99");
  // Stepping down from 99 gives 50, not 98.
  spin->DownButton()->click();
  EXPECT_EQ(spin->Text(), "50");
}

}  // namespace
