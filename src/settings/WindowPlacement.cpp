// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/WindowPlacement.h"

#include <algorithm>

namespace tarnwell {

namespace {
// The part of the top strip that must be on one screen: about a title bar's
// height and wide enough to take hold of.
constexpr int kGripHeight = 30;
constexpr int kGripWidth = 100;

bool GripOnScreen(WindowPoint at, int width, const ScreenRect& screen) {
  const long left = std::max<long>(at.X, screen.X);
  const long right = std::min<long>(static_cast<long>(at.X) + width, static_cast<long>(screen.X) + screen.Width);
  const long top = std::max<long>(at.Y, screen.Y);
  const long bottom =
      std::min<long>(static_cast<long>(at.Y) + kGripHeight, static_cast<long>(screen.Y) + screen.Height);
  return right - left >= std::min(kGripWidth, width) && bottom - top >= kGripHeight / 2;
}
}  // namespace

WindowPoint PlaceMainWindow(WindowPoint stored, int width, int height, const std::vector<ScreenRect>& screens,
                            const ScreenRect& primaryArea) {
  if (screens.empty()) return stored;
  for (const ScreenRect& screen : screens)
    if (GripOnScreen(stored, width, screen)) return stored;
  return {primaryArea.X + std::max(0, (primaryArea.Width - width) / 2),
          primaryArea.Y + std::max(0, (primaryArea.Height - height) / 2)};
}

}  // namespace tarnwell
