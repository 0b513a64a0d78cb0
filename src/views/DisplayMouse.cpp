// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/DisplayMouse.h"

#include <QMouseEvent>

#include <optional>

#include "windowing/BitmapView.h"
#include "views/ViewControls.h"

namespace tarnwell {
namespace {

// Turns Qt mouse events on the display into view controller calls. Both handlers map the button
// here first, and an empty result drops the event, so afterUp does not run for it either.
std::optional<MouseButton> ToMouseButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return std::nullopt;
  }
}

}  // namespace

void ConnectDisplayMouse(BitmapView& image1, ViewControls& views, std::function<void()> afterUp) {
  // The handler keeps a reference to views, which must therefore live as long as image1 can
  // deliver events.
  image1.MouseDown = [&views](QMouseEvent* event) {
    const auto button = ToMouseButton(event->button());
    if (!button) return;
    const QPoint at = event->position().toPoint();
    views.Image1MouseDown(*button, at.x(), at.y());
  };
  image1.MouseUp = [&views, afterUp = std::move(afterUp)](QMouseEvent* event) {
    const auto button = ToMouseButton(event->button());
    if (!button) return;
    const QPoint at = event->position().toPoint();
    views.Image1MouseUp(*button, at.x(), at.y());
    // Calling an empty std::function throws, and the default argument is empty.
    if (afterUp) afterUp();
  };
}

}  // namespace tarnwell
