// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/QtMessages.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace tarnwell {

namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void PrintMessage(std::string_view text) {
  std::fprintf(stderr, "MESSAGE: %.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

}  // namespace

QtMessages::QtMessages(QWidget* parent)
    : parent_(parent), scripted_(qEnvironmentVariable("TARNWELL_TEST_MESSAGES") == QLatin1String("1")) {}

void QtMessages::Beep() { QApplication::beep(); }

void QtMessages::Error(std::string_view text) {
  if (scripted_) {
    PrintMessage(text);
    return;
  }
  QMessageBox::warning(parent_, QApplication::applicationDisplayName(), FromUtf8(text), QMessageBox::Ok);
}

bool QtMessages::Confirm(std::string_view text) {
  if (scripted_) {
    PrintMessage(text);
    return true;
  }
  // These questions guard the erasing of a picture: only an explicit Yes
  // erases. Escape, the close box, or the box going away with the program
  // count as No.
  const auto answer = QMessageBox::question(parent_, QApplication::applicationDisplayName(), FromUtf8(text),
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
  return answer == QMessageBox::Yes;
}

}  // namespace tarnwell
