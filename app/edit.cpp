#include "app/edit.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>

#include <algorithm>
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

// True when the two pictures have the same pixels in `rect` (in the widget's
// coordinates, the pictures being `scale` times larger).
bool SameIn(const QImage& a, const QImage& b, const QRect& rect, int scale) {
  const QRect pixels(rect.topLeft() * scale, rect.size() * scale);
  if (!a.rect().contains(pixels) || a.size() != b.size()) return false;
  for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    if (!std::equal(p + pixels.left(), p + pixels.right() + 1, q + pixels.left())) return false;
  }
  return true;
}

}  // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  if (QStyle* style = SharedFieldStyle()) setStyle(style);
}

QRect TEdit::Inside() const {
  // Asked at every new text; the style's answer depends on what the key holds.
  const InsideKey key{size(), hasFrame(), layoutDirection(), style(), logicalDpiX()};
  if (inside_.key == key) return inside_.rect;
  QStyleOptionFrame option;
  initStyleOption(&option);
  inside_ = {key, style()->subElementRect(QStyle::SE_LineEditContents, &option, this)};
  return inside_.rect;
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
  // Drawn elsewhere than at the field's corner, the frame is not the field's own.
  if (painting_.isEmpty() || !option.rect.topLeft().isNull()) return false;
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
  Look look;
  look.size = option.rect.size();
  look.state = option.state;
  look.palette = option.palette.cacheKey();
  look.lineWidth = frame ? frame->lineWidth : -1;
  look.features = frame ? static_cast<int>(frame->features) : -1;
  look.direction = option.direction;
  look.scale = scale;
  if (picture_.look == look) return picture_;
  picture_ = Picture{look, QRect(), QImage()};
  const QImage window = DrawnOver(palette().color(QPalette::Window), option, scale, drawing, this);
  const QRect inside = Inside();
  if (SameIn(window, DrawnOver(Qt::black, option, scale, drawing, this), inside, scale) &&
      SameIn(window, DrawnOver(Qt::white, option, scale, drawing, this), inside, scale)) {
    picture_.opaque = inside;
    picture_.image = window;
  }
  return picture_;
}
