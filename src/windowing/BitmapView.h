// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shows a Bitmap24 as it stands, through a QImage over the same bytes (no
// copy), and reports mouse presses and releases. Main thread only; pixels.

#include <QWidget>

#include <functional>

#include "picture/Bitmap24.h"

class QMouseEvent;

namespace tarnwell {

class BitmapView : public QWidget {
 public:
  explicit BitmapView(QWidget* parent = nullptr);

  // nullptr shows black; the bitmap must outlive the view or be unset first.
  void SetBitmap(const Bitmap24* bitmap);
  const Bitmap24* Bitmap() const { return bitmap_; }

  std::function<void(QMouseEvent*)> MouseDown;
  std::function<void(QMouseEvent*)> MouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const Bitmap24* bitmap_ = nullptr;
};

}  // namespace tarnwell
