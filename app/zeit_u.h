// The start-time dialog: asks for the recording start of a log file without header.
// It only checks the shape of the two texts; the replay converts them.
#pragma once

#include <QDialog>

#include "platform/dialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TForm2 : public QDialog, public plat::ModalWindow {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* parent = nullptr);

  QLabel *Label1, *Label2, *Label3, *Label4;
  QLineEdit *EditStartZeit, *EditDatum;
  QPushButton* ButtonOK;

  void ButtonOKClick();
  void ExecModal() override { exec(); }

  // True when the time reads hh:mm:ss and the date dd.mm.yyyy by their separators.
  static bool ShapesPass(const QString& time, const QString& date);

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  static constexpr int kOuterWidth = 390, kOuterHeight = 175;  // frame included
};
