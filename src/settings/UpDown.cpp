// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/UpDown.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>

namespace tarnwell {
namespace {
// The first wait is longer than the later ones, so a short click makes a single step.
constexpr int kFirstRepeatMs = 400;
constexpr int kRepeatMs = 80;
}  // namespace

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
  setFixedSize(17, 17);
  setFocusPolicy(Qt::NoFocus);
  // The first timeout ends the long wait; from then on the timer runs at the shorter interval
  // until release.
  connect(&repeat_, &QTimer::timeout, this, [this] {
    repeat_.setInterval(kRepeatMs);
    Step();
  });
}

void UpDown::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  // std::clamp needs its lower bound not to exceed the upper, so a reversed range such as 5..2
  // becomes 5..5.
  maximum_ = std::max(minimum, maximum);
  SetPosition(position_);
}

void UpDown::SetPosition(int position) {
  position_ = std::clamp(position, minimum_, maximum_);
  update();
}

void UpDown::Step() {
  // The position changes before Click is emitted, so a handler reads the new value. At a limit the
  // clamp leaves it unchanged.
  SetPosition(position_ + direction_);
  emit Click();
}

void UpDown::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // With a height of 17, a y below 8.5 steps up and the rest steps down.
  direction_ = event->position().y() < height() / 2.0 ? 1 : -1;
  update();
  Step();
  // Passing the interval again restores the long first wait, since an earlier hold may have left
  // the short one set.
  repeat_.start(kFirstRepeatMs);
}

void UpDown::mouseReleaseEvent(QMouseEvent*) {
  repeat_.stop();
  direction_ = 0;
  update();
}

void UpDown::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Of 17 rows the upper button gets 8 and the lower 9, so no row is left unpainted.
  const int half = height() / 2;
  const QRect upper(0, 0, width(), half);
  const QRect lower(0, half, width(), height() - half);
  const QPalette& pal = palette();
  for (int i = 0; i < 2; ++i) {
    const QRect r = i == 0 ? upper : lower;
    const bool pressed = direction_ == (i == 0 ? 1 : -1);
    p.fillRect(r, pal.button());
    // Raised bevel, sunken while held.
    p.setPen(pressed ? pal.dark().color() : pal.light().color());
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pressed ? pal.light().color() : pal.dark().color());
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    // An arrow is greyed once its direction has no step left, or when the widget is disabled.
    const bool enabledArrow = isEnabled() && (i == 0 ? position_ < maximum_ : position_ > minimum_);
    p.setPen(Qt::NoPen);
    p.setBrush(enabledArrow ? pal.buttonText() : pal.mid());
    const int cx = r.center().x() + 1;
    const int cy = r.top() + r.height() / 2;
    QPolygon arrow;
    if (i == 0)
      arrow << QPoint(cx - 3, cy + 2) << QPoint(cx + 3, cy + 2) << QPoint(cx, cy - 1);
    else
      arrow << QPoint(cx - 3, cy - 1) << QPoint(cx + 3, cy - 1) << QPoint(cx, cy + 2);
    p.drawPolygon(arrow);
  }
}

}  // namespace tarnwell
