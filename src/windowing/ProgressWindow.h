// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small progress window that long operations show over the main window:
// a text and a bar of 0..100. Implements the engine's Progress seam and lets
// pending events through at most every few milliseconds. Main thread only;
// positions in screen pixels.

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "picture/Progress.h"

class QLabel;
class QProgressBar;

namespace tarnwell {

class TForm2 : public QWidget, public Progress {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 328;
  static constexpr int kClientHeight = 48;

  // `mainWindow` is the window it is centred on; it becomes the parent.
  explicit TForm2(QWidget* mainWindow);

  // Top-left of the progress window for a main window whose outer frame has
  // its top-left corner at `mainFrameTopLeft`: centred on the middle of the
  // sweep display, 380 right of and 250 below that corner.
  static QPoint PlacementFor(QPoint mainFrameTopLeft);

  void Show(std::string_view text) override;
  void SetText(std::string_view text) override;
  void Step(int percent) override;
  void LetEventsThrough() override;
  void Close() override;
  void BringBack() override;

  // Runs right before pending events are let through, so that the windows
  // show the current state (disabled buttons above all) before any input of
  // the operator can reach them.
  std::function<void()> BeforeEvents;

 private:
  QPointer<QWidget> mainWindow_;
  QLabel* label1_;
  QProgressBar* progressBar1_;
  QElapsedTimer sinceEvents_;
};

}  // namespace tarnwell
