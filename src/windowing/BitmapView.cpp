// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/BitmapView.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace tarnwell {

// Paints the bitmap it points to at its own size from the top-left corner, over black, and passes
// mouse events to whichever callbacks are set.
BitmapView::BitmapView(QWidget* parent) : QWidget(parent) {
  // Qt then skips clearing the background, so paintEvent has to cover the whole widget itself; its
  // black fill does, bitmap or not.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void BitmapView::SetBitmap(const Bitmap24* bitmap) {
  bitmap_ = bitmap;
  update();
}

void BitmapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (bitmap_ == nullptr || bitmap_->Width() == 0 || bitmap_->Height() == 0) return;
  // A read-only view over the engine's bytes: the picture is never copied.
  const QImage image(bitmap_->Data(), bitmap_->Width(), bitmap_->Height(), bitmap_->Stride(),
                     QImage::Format_BGR888);
  painter.drawImage(0, 0, image);
}

void BitmapView::mousePressEvent(QMouseEvent* event) {
  // Calling an empty std::function would throw.
  if (MouseDown) MouseDown(event);
}

void BitmapView::mouseReleaseEvent(QMouseEvent* event) {
  if (MouseUp) MouseUp(event);
}

}  // namespace tarnwell
