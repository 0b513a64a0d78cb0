// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TForm10, "録音デバイス変更": the small notice that stays on screen while the
// capture device is closed and opened again. GUI thread only; pixels.

#include <QDialog>

namespace tarnwell {

class TForm10 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm10(QWidget* parent = nullptr);

  // Shows the notice centred on `over` and has it painted before returning,
  // because the caller is about to block the GUI thread.
  void ShowCentredOn(const QWidget* over);
};

}  // namespace tarnwell
