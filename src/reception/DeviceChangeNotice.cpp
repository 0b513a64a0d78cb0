// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/DeviceChangeNotice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QWindow>

namespace tarnwell {
namespace {
// A window manager maps a new window a little later; give it this long.
constexpr int kExposeWaitMs = 300;
}  // namespace

// Builds a small tool window of fixed size, filled by one centred label.
TForm10::TForm10(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setWindowTitle(tr("録音デバイス変更"));
  setFixedSize(195, 43);
  auto* label = new QLabel(tr("録音再設定中..."), this);
  label->setObjectName("Label1");
  label->setGeometry(0, 0, 195, 43);
  label->setAlignment(Qt::AlignCenter);
}

void TForm10::ShowCentredOn(const QWidget* over) {
  if (over != nullptr) {
    const QRect frame = over->frameGeometry();
    // With `over` at left 100 and 800 wide, the notice goes to 100 + 400 - 97 = 403.
    move(frame.left() + frame.width() / 2 - width() / 2, frame.top() + frame.height() / 2 - height() / 2);
  }
  show();
  raise();
  QCoreApplication::processEvents();
  QElapsedTimer waited;
  waited.start();
  // show only requests the window; handling events here lets its exposure arrive. After
  // kExposeWaitMs it goes on regardless.
  while (windowHandle() != nullptr && !windowHandle()->isExposed() && waited.elapsed() < kExposeWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // repaint draws immediately, whereas update would queue an event that a blocked thread cannot
  // handle.
  repaint();
}

}  // namespace tarnwell
