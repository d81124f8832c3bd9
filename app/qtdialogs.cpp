#include "app/qtdialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace {
QWidget* ActiveWindow() {
  return QApplication::activeWindow();
}
QString Title() {
  return QApplication::applicationDisplayName();
}
}  // namespace

void QtDialogs::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, Title(), QString::fromStdString(text), QMessageBox::Ok,
                  ActiveWindow());
  box.exec();
}

bool QtDialogs::Confirm(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::NoButton, ActiveWindow());
  QPushButton* yes = box.addButton("&Ja", QMessageBox::YesRole);
  box.addButton("&Nein", QMessageBox::NoRole);
  box.exec();
  return box.clickedButton() == yes;
}

QString QtDialogs::QtFilter(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    entries << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  return entries.join(";;");
}

bool QtDialogs::ChooseFile(const plat::FileDialogOptions& options, std::string& fileName) {
  QFileDialog dialog(ActiveWindow());
  dialog.setNameFilter(QtFilter(options.filter));
  dialog.setAcceptMode(options.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The open dialog accepts names of files that do not exist; opening them reports it.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!fileName.empty()) dialog.selectFile(QString::fromStdString(fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().first().toStdString();
  // As the program's dialogs always have: the chosen folder becomes the current
  // directory, where the live log is created.
  QDir::setCurrent(QFileInfo(dialog.selectedFiles().first()).absolutePath());
  return true;
}
