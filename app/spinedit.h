// A spin edit for whole numbers, behaving as users of the program expect: the value is
// read from the text (a text that is no whole number reads as the minimum); a number
// typed beyond the bounds stays as typed until the field loses focus, then it is
// clamped; the buttons and the arrow keys step within the bounds; every change of the
// text, typed or set by the program, raises changed().
#pragma once

#include <QLineEdit>
#include <QWidget>

class QToolButton;

class TSpinEdit : public QWidget {
  Q_OBJECT
 public:
  TSpinEdit(int minValue, int maxValue, int value, QWidget* parent = nullptr);

  int Value() const;
  void SetValue(int value);  // clamped to the bounds
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  QString Text() const { return edit_->text(); }
  QLineEdit* Edit() const { return edit_; }
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int Clamp(int value) const;
  void Step(int delta) { SetValue(Value() + delta); }

  int min_, max_;
  QLineEdit* edit_;
  QToolButton* up_;
  QToolButton* down_;
};
