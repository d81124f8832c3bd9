/*
 * Joins a line edit and two arrow buttons into one control whose value is held only as the edit's
 * text. Buttons and arrow keys both step through SetValue, and the edit's textChanged becomes
 * changed().
 */
#include "app/spinedit.h"

#include <QKeyEvent>
#include <QToolButton>

#include "platform/numtext.h"

TSpinEdit::TSpinEdit(int minValue, int maxValue, int value, QWidget* parent)
    : QWidget(parent), min_(minValue), max_(maxValue) {
  edit_ = new QLineEdit(this);
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
  }
  // Set before textChanged is connected, so construction raises no changed().
  edit_->setText(QString::number(Clamp(value)));
  setFocusProxy(edit_);
  edit_->installEventFilter(this);
  connect(edit_, &QLineEdit::textChanged, this, &TSpinEdit::changed);
  connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

int TSpinEdit::Clamp(int value) const {
  return value < min_ ? min_ : value > max_ ? max_ : value;
}

int TSpinEdit::Value() const {
  int32_t v;
  return plat::TryStrToInt(edit_->text().toStdString(), v) ? v : min_;
}

void TSpinEdit::SetValue(int value) {
  edit_->setText(QString::number(Clamp(value)));
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    // With bounds 1 to 50, a typed 99 becomes 50 here; text that is no number reads as 1, within
    // bounds, so it stays as typed.
    if (event->type() == QEvent::FocusOut && Clamp(Value()) != Value()) SetValue(Value());
    if (event->type() == QEvent::KeyPress) {
      int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down) {
        Step(key == Qt::Key_Up ? 1 : -1);
        // Consumed, so the line edit does not handle the key too.
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TSpinEdit::resizeEvent(QResizeEvent*) {
  const int bw = 15, h = height();
  edit_->setGeometry(0, 0, width() - bw, h);
  up_->setGeometry(width() - bw, 0, bw, h / 2);
  // The lower button takes the odd pixel: height 21 splits into 10 and 11.
  down_->setGeometry(width() - bw, h / 2, bw, h - h / 2);
}
