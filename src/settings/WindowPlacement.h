// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window opens: at its stored position, unless that position
// is on no screen any more (a monitor unplugged, a smaller display), which
// would open the program where nobody can see or reach it.
#pragma once

#include <vector>

namespace tarnwell {

struct ScreenRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

struct WindowPoint {
  int X = 0;
  int Y = 0;
};

// The stored position when some screen shows enough of the window's top
// strip to grab it with the mouse; otherwise the window centred in the
// primary screen's free area (its top-left corner when it does not fit).
// No screens at all: the stored position.
WindowPoint PlaceMainWindow(WindowPoint stored, int width, int height, const std::vector<ScreenRect>& screens,
                            const ScreenRect& primaryArea);

}  // namespace tarnwell
