// Paints a window at most once a frame of its screen. Every received line changes fields
// and chart, and each change asks for a repaint; the changes of one frame are painted
// together, none waits longer than a frame, and the fields' texts are set at once as
// before.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

class FramePacer : public QObject {
 public:
  explicit FramePacer(QWidget* window);

  // Paints the changes held back if a frame has passed since the last paint. The window
  // calls it when it is awake anyway (after each received-characters call), so that
  // held changes seldom need a waking of their own.
  void PaintHeldIfDue() {
    if (held_ && FramePassed()) PaintNow();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FramePassed() const;
  qint64 FrameNs() const;
  void PaintNow();

  QWidget* window_;
  QElapsedTimer sincePaint_;  // since the window was last painted through here
  bool held_ = false;         // changes wait for the frame's end
  QTimer due_;                // paints them a frame after they were held, at the latest
};
