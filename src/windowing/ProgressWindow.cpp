// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/ProgressWindow.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

#include "windowing/WindowFont.h"

namespace tarnwell {

namespace {

// The sweep display inside the main window: its left and top within the
// scroll box (both 0) and its size.
constexpr int kImage1Left = 0;
constexpr int kImage1Top = 0;
constexpr int kImage1Width = 760;
constexpr int kImage1Height = 500;

// Callers ask for events on every row; the event loop runs at most this often.
constexpr qint64 kEventIntervalNs = 5'000'000;

QString FromUtf8(std::string_view text) {
  // A string_view need not end in a zero byte, so its length goes along.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TForm2::TForm2(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint), mainWindow_(mainWindow) {
  setObjectName(QStringLiteral("Form2"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFont(WindowFont());
  setFixedSize(kClientWidth, kClientHeight);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  // One pixel wider and higher than the 328 x 48 client area, so the panel's last column and row
  // are cut off.
  panel->setGeometry(0, 0, 329, 49);

  label1_ = new QLabel(tr("処理中..."), panel);
  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->setAlignment(Qt::AlignCenter);
  label1_->setGeometry(8, 8, 313, 17);

  progressBar1_ = new QProgressBar(panel);
  progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar1_->setRange(0, 100);
  progressBar1_->setValue(0);
  progressBar1_->setTextVisible(false);
  progressBar1_->setGeometry(8, 24, 313, 17);
}

QPoint TForm2::PlacementFor(QPoint mainFrameTopLeft) {
  // With the frame at (100, 50): x = 100 + 0 + 380 - 164 = 316 and y = 50 + 0 + 250 - 24 = 276.
  return QPoint(mainFrameTopLeft.x() + kImage1Left + kImage1Width / 2 - kClientWidth / 2,
                mainFrameTopLeft.y() + kImage1Top + kImage1Height / 2 - kClientHeight / 2);
}

void TForm2::Show(std::string_view text) {
  label1_->setText(FromUtf8(text));
  progressBar1_->setValue(0);
  // The QPointer turns null once the main window is destroyed; the position is then left as it is.
  if (mainWindow_) move(PlacementFor(mainWindow_->frameGeometry().topLeft()));
  show();
  if (BeforeEvents) BeforeEvents();
  QCoreApplication::processEvents();
  sinceEvents_.start();
}

void TForm2::SetText(std::string_view text) { label1_->setText(FromUtf8(text)); }

// QProgressBar ignores a value outside its range, so without the clamp 101 would leave the bar
// where it stood instead of full.
void TForm2::Step(int percent) { progressBar1_->setValue(std::clamp(percent, 0, 100)); }

void TForm2::LetEventsThrough() {
  // Before the first Show the timer is invalid, and the events run at once.
  if (sinceEvents_.isValid() && sinceEvents_.nsecsElapsed() < kEventIntervalNs) return;
  if (BeforeEvents) BeforeEvents();
  QCoreApplication::processEvents();
  // Started after the events have run, so the time spent handling them does not count towards the
  // 5 ms.
  sinceEvents_.start();
}

void TForm2::Close() { hide(); }

void TForm2::BringBack() {
  if (!isVisible()) return;
  raise();
}

}  // namespace tarnwell
