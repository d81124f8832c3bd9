#include "app/edit.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>

#include <cmath>

namespace {

// The application's style, but the frame of a field may come from the field's picture.
class FieldStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelLineEdit && option && painter)
      if (const auto* edit = dynamic_cast<const TEdit*>(widget))
        if (edit->PanelFromPicture(*option, *painter, *baseStyle())) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
};

// One for all fields, drawing as the application's style does; null when that style
// cannot be made a second time (the fields then keep the application's style).
QStyle* SharedFieldStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    if (!base) return nullptr;
    style = new FieldStyle(base);
    style->setParent(qApp);
  }
  return style;
}

// The whole number the painter scales by when it only moves and scales by one, without
// fractions of pixels; 0 otherwise.
int WholeScale(const QPainter& painter) {
  const QTransform t = painter.deviceTransform();
  const double s = t.m11();
  const bool whole = t.type() <= QTransform::TxScale && t.m22() == s && s >= 1 &&
                     s == std::floor(s) && t.dx() == std::floor(t.dx()) &&
                     t.dy() == std::floor(t.dy());
  return whole && painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                 painter.opacity() == 1 && !painter.hasClipping()
             ? static_cast<int>(s)
             : 0;
}

QImage DrawnOver(const QColor& background, const QStyleOption& option, int scale,
                 const QStyle& drawing, const QWidget* widget) {
  QImage image(option.rect.size() * scale, QImage::Format_RGB32);
  image.setDevicePixelRatio(scale);
  image.fill(background);
  QPainter painter(&image);
  drawing.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, widget);
  return image;
}

}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  if (QStyle* style = SharedFieldStyle()) setStyle(style);
}

QRect TEdit::Inside() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

void TEdit::ShowText(const QString& text) {
  if (text == this->text()) return;
  if (!actions().isEmpty() || isClearButtonEnabled()) {
    setText(text);  // buttons in the field may come and go with the text
    return;
  }
  // A line edit marks itself whole for repainting when its text is set.
  const bool held = testAttribute(Qt::WA_UpdatesDisabled);
  setAttribute(Qt::WA_UpdatesDisabled, true);
  setText(text);
  setAttribute(Qt::WA_UpdatesDisabled, held);
  update(Inside());
}

void TEdit::paintEvent(QPaintEvent* event) {
  painting_ = event->region();
  QLineEdit::paintEvent(event);
  painting_ = QRegion();
}

bool TEdit::PanelFromPicture(const QStyleOption& option, QPainter& painter,
                             const QStyle& drawing) const {
  if (painting_.isEmpty()) return false;
  const int scale = WholeScale(painter);
  if (scale == 0) return false;
  const Picture& picture = PictureFor(option, scale, drawing);
  const QRect part = painting_.boundingRect();
  if (!picture.opaque.contains(part)) return false;
  painter.drawImage(QRectF(part), picture.image,
                    QRectF(part.topLeft() * scale, part.size() * scale));
  return true;
}

// The frame is drawn over black, over white and over the window's colour: where the
// three agree, it covers what lies beneath, and its pixels there are those of the
// picture whatever the field is drawn over.
const TEdit::Picture& TEdit::PictureFor(const QStyleOption& option, int scale,
                                        const QStyle& drawing) const {
  const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(&option);
  const int lineWidth = frame ? frame->lineWidth : 0;
  Picture& p = picture_;
  if (p.size == option.rect.size() && p.state == option.state &&
      p.palette == option.palette.cacheKey() && p.lineWidth == lineWidth && p.scale == scale &&
      option.rect.topLeft().isNull())
    return p;
  p = Picture();
  p.size = option.rect.size();
  p.state = option.state;
  p.palette = option.palette.cacheKey();
  p.lineWidth = lineWidth;
  p.scale = scale;
  if (!option.rect.topLeft().isNull()) return p;  // drawn elsewhere than the field's corner
  const QImage black = DrawnOver(Qt::black, option, scale, drawing, this);
  const QImage white = DrawnOver(Qt::white, option, scale, drawing, this);
  const QImage window = DrawnOver(palette().color(QPalette::Window), option, scale, drawing, this);
  const QRect inside = Inside();
  const QRect pixels(inside.topLeft() * scale, inside.size() * scale);
  if (!black.rect().contains(pixels)) return p;
  for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
    const auto* b = reinterpret_cast<const QRgb*>(black.constScanLine(y));
    const auto* w = reinterpret_cast<const QRgb*>(white.constScanLine(y));
    const auto* c = reinterpret_cast<const QRgb*>(window.constScanLine(y));
    for (int x = pixels.left(); x <= pixels.right(); ++x)
      if (b[x] != w[x] || b[x] != c[x]) return p;
  }
  p.opaque = inside;
  p.image = window;
  return p;
}
