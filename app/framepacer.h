// Paints a window at most once a frame of its screen. Every received line changes fields
// and chart, and each change asks for a repaint; the changes of one frame are painted
// together, none is left unpainted, and the fields' texts are set at once as before.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

class FramePacer : public QObject {
 public:
  explicit FramePacer(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  qint64 FrameNs() const;
  void PaintNow();

  QWidget* window_;
  QElapsedTimer sincePaint_;  // since the window was last painted through here
  QTimer due_;                // paints the changes held back, one frame after the last paint
};
