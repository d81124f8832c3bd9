// Checks that every label of a window shows its whole text: the text fits the label in
// the label's own font, and its glyphs reach neither into another control nor past the
// parent's edge. A glyph's pixel counts when it is at least half covered; the fainter
// edge that smoothing adds may lie under a neighbour's frame without cutting the text.
#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <cstdlib>

#include <gtest/gtest.h>

// The last column of `label`'s text, drawn in its font at any width, that holds a pixel
// at least half covered by a glyph; -1 for no text.
inline int LastInkedColumn(const QLabel& label, int width) {
  QLabel probe(label.text());
  probe.setFont(label.font());
  probe.resize(width, label.height());
  const QImage img = probe.grab().toImage();
  const int bg = qGray(probe.palette().color(QPalette::Window).rgb());
  const int fg = qGray(probe.palette().color(QPalette::WindowText).rgb());
  int last = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = last + 1; x < img.width(); ++x)
      if (2 * std::abs(qGray(img.pixel(x, y)) - bg) >= std::abs(fg - bg)) last = x;
  return last;
}

inline void ExpectLabelsShowWholeText(const QWidget& window) {
  const QList<QLabel*> labels = window.findChildren<QLabel*>();
  ASSERT_FALSE(labels.isEmpty());
  for (const QLabel* l : labels) {
    SCOPED_TRACE(l->text().toStdString());
    const QFontMetrics fm(l->font());
    const QRect ink = fm.boundingRect(l->text());
    const int extent = std::max(fm.horizontalAdvance(l->text()), ink.right() + 1);
    EXPECT_LE(extent, l->width());
    EXPECT_GE(ink.left(), 0);
    EXPECT_LE(fm.height(), l->height());
    const int last = LastInkedColumn(*l, extent + 8);
    ASSERT_GE(last, 0);
    const QRect text(l->x(), l->y(), last + 1, l->height());
    const QWidget* parent = l->parentWidget();
    EXPECT_LE(text.right(), parent->width() - 1);
    for (const QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other == l || other->isWindow()) continue;
      EXPECT_FALSE(text.intersects(other->geometry()))
          << "runs into the " << other->metaObject()->className() << " at x " << other->x()
          << ": text ends at " << text.right();
    }
  }
}
