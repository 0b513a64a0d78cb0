// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>

#include "settings/WindowPlacement.h"

namespace tarnwell {
namespace {

constexpr int kWidth = 890;
constexpr int kHeight = 560;

TEST(WindowPlacementTest, StoredPositionKeptWhileItsTopCanBeGrabbed) {
  // Two monitors side by side, the right one smaller and lower.
  const std::vector<ScreenRect> screens{{0, 0, 1920, 1080}, {1920, 200, 1280, 800}};
  const ScreenRect primary{0, 0, 1920, 1040};
  struct Case {
    WindowPoint stored;
    bool kept;
  };
  const Case cases[] = {
      {{123, 127}, true},      // the usual place
      {{2500, 400}, true},     // on the second monitor
      {{-700, 50}, true},      // mostly off to the left, its right end still on screen
      {{1900, 250}, true},     // across both monitors, most of it on the second
      {{1850, 100}, false},    // 70 px of its top on the first screen; the second one starts lower
      {{-850, 50}, false},     // only 40 px of it left on the screen
      {{4000, 300}, false},    // where a third monitor used to be
      {{2500, 1000}, false},   // below the smaller monitor's bottom
      {{100, -20}, false},     // the title bar above the top edge
      {{100, 1070}, false},    // the title bar under the bottom edge
      {{INT_MAX, INT_MAX}, false},
      {{INT_MIN, INT_MIN}, false},
  };
  for (const Case& c : cases) {
    const WindowPoint placed = PlaceMainWindow(c.stored, kWidth, kHeight, screens, primary);
    if (c.kept) {
      EXPECT_EQ(placed.X, c.stored.X) << c.stored.X << "," << c.stored.Y;
      EXPECT_EQ(placed.Y, c.stored.Y) << c.stored.X << "," << c.stored.Y;
    } else {
      EXPECT_EQ(placed.X, (1920 - kWidth) / 2) << c.stored.X << "," << c.stored.Y;
      EXPECT_EQ(placed.Y, (1040 - kHeight) / 2) << c.stored.X << "," << c.stored.Y;
    }
  }
}

TEST(WindowPlacementTest, PrimaryScreenOffsetAndTooSmall) {
  // The primary screen is the right one, its free area below a panel.
  const std::vector<ScreenRect> screens{{-1280, 0, 1280, 1024}, {0, 0, 1920, 1080}};
  WindowPoint placed = PlaceMainWindow({5000, 5000}, kWidth, kHeight, screens, {0, 32, 1920, 1048});
  EXPECT_EQ(placed.X, (1920 - kWidth) / 2);
  EXPECT_EQ(placed.Y, 32 + (1048 - kHeight) / 2);
  // A screen smaller than the window: its top-left corner, so the title bar shows.
  placed = PlaceMainWindow({5000, 5000}, kWidth, kHeight, {{0, 0, 800, 480}}, {0, 24, 800, 456});
  EXPECT_EQ(placed.X, 0);
  EXPECT_EQ(placed.Y, 24);
  // Nothing known about the screens: as stored.
  placed = PlaceMainWindow({5000, 5000}, kWidth, kHeight, {}, {});
  EXPECT_EQ(placed.X, 5000);
  EXPECT_EQ(placed.Y, 5000);
}

}  // namespace
}  // namespace tarnwell
