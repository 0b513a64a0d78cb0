// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "picture/Palette.h"
#include "support/FakeSeams.h"
#include "views/RedrawView.h"

namespace tarnwell {
namespace {

// The display as the table of pixel values defines it, one pixel at a time.
Bitmap24 ReferenceView(const ReceivedPicture& p) {
  Bitmap24 out(kDisplayWidth, kDisplayHeight);
  out.Fill(Rgb{0, 0, 0});
  // Widened to int so that the sums below are taken on whole numbers beyond a byte's range. A
  // store row is a display column.
  const auto L = [&](int n, int k) { return static_cast<int>(p.Store.Row(n)[k]); };
  const int ox = p.ViewOriginX;
  const int oy = p.ViewOriginY;
  for (int x = 0; x < kDisplayWidth; ++x) {
    for (int y = 0; y < kDisplayHeight; ++y) {
      int value = 0;
      if (p.ZoomLevel == 0) {
        int sum = 0;
        for (int j = 0; j < 3; ++j) {
          const int n = 3 * x + j;
          // The order of the divisions matters: each row's three values are averaged and truncated
          // before the three rows are. Row sums of 2, 2 and 5 give 0 + 0 + 1 and then 0, where one
          // division of 9 by 9 would give 1. The origin plays no part at this level.
          sum += (L(n, 1497 - 3 * y) + L(n, 1498 - 3 * y) + L(n, 1499 - 3 * y)) / 3;
        }
        value = sum / 3;
      } else if (p.ZoomLevel == 1) {
        int sum = 0;
        for (int j = 0; j < 2; ++j) {
          // The origin is added before doubling, so it counts display points: ox 380 starts at
          // store row 760.
          const int n = 2 * (x + ox) + j;
          sum += (L(n, 1498 - 2 * (y + oy)) + L(n, 1499 - 2 * (y + oy))) / 2;
        }
        value = sum / 2;
      } else {
        value = L(x + ox, 1499 - (y + oy));
      }
      SetPixel24(out, x, y, PaletteColor(value, p.ColourType, p.ColourInvert));
    }
  }
  return out;
}

bool SameBitmap(const Bitmap24& a, const Bitmap24& b) {
  for (int y = 0; y < kDisplayHeight; ++y)
    for (int x = 0; x < kDisplayWidth; ++x)
      if (!(a.Pixel(x, y) == b.Pixel(x, y))) {
        // Reports the first mismatch and stops, as a wrong view could otherwise produce a failure
        // for nearly every pixel.
        ADD_FAILURE() << "first difference at (" << x << ", " << y << ")";
        return false;
      }
  return true;
}

struct RedrawCase {
  int level;
  int ox;
  int oy;
  std::int32_t colourType;
  bool invert;
};

class RedrawViewTest : public ::testing::TestWithParam<RedrawCase> {
 protected:
  void SetUp() override {
    picture = std::make_unique<ReceivedPicture>(state, seams);
    // Full-range noise, so that every sum and division and every palette
    // entry is exercised, and a ramp so that orientation errors show.
    std::mt19937 rng(11);
    // The generator's seed is fixed, so each run sees the same noise. Every seventh row holds the
    // ramp, which wraps at 256.
    for (int n = 0; n < kStoreRows; ++n)
      for (int k = 0; k < kStoreColumns; ++k)
        picture->Store.Row(n)[k] = static_cast<std::uint8_t>(n % 7 == 0 ? (n + k) & 0xff : rng() & 0xff);
  }

  ReceiverState state;
  Seams seams;
  std::unique_ptr<ReceivedPicture> picture;
  test::FakeProgress progress;
};

TEST_P(RedrawViewTest, MatchesThePerPixelReference) {
  const RedrawCase c = GetParam();
  picture->ZoomLevel = c.level;
  picture->ViewOriginX = c.ox;
  picture->ViewOriginY = c.oy;
  picture->ColourType = c.colourType;
  picture->ColourInvert = c.invert;
  // A leftover colour, so that a pixel the redraw skips does not match by chance with an earlier
  // black.
  picture->DisplayBitmap.Fill(Rgb{1, 2, 3});
  RedrawView(*picture, progress);
  EXPECT_TRUE(SameBitmap(picture->DisplayBitmap, ReferenceView(*picture)));

  // The bar after every column whose loop index is a multiple of 38.
  const int origin = c.level == 0 ? 0 : c.ox;
  std::vector<int> expected;
  for (int i = origin; i < origin + kDisplayWidth; ++i)
    if (i % 38 == 0) expected.push_back((i - origin) * 100 / kDisplayWidth);
  EXPECT_EQ(progress.Steps, expected);
  // At least one event pass per column, so the window stays responsive; more are allowed.
  EXPECT_GE(progress.EventPasses, kDisplayWidth);
}

// The cases include the first and last origins of both enlarged levels. The 999 origins at level 0
// show that the whole view ignores them.
INSTANTIATE_TEST_SUITE_P(
    LevelsOriginsColours, RedrawViewTest,
    ::testing::Values(RedrawCase{0, 0, 0, Monotone, false}, RedrawCase{0, 999, 999, ColorTemperature, true},
                      RedrawCase{1, 0, 0, BlueRay, false}, RedrawCase{1, 380, 250, Monotone, true},
                      RedrawCase{1, 17, 123, ColorTemperature, false}, RedrawCase{2, 0, 0, Monotone, false},
                      RedrawCase{2, 1520, 1000, BlueRay, true}, RedrawCase{2, 777, 333, ColorTemperature, false}));

TEST(RedrawViewRange, OriginsOutsideTheStoreAreHeldAtTheirLimits) {
  ReceiverState state;
  Seams seams;
  auto picture = std::make_unique<ReceivedPicture>(state, seams);
  // The only lit point lies in the last row and first column, which is the bottom right corner of
  // the furthest view.
  picture->Store.Row(2279)[0] = 200;
  SilentProgress progress;
  picture->ZoomLevel = 2;
  picture->ViewOriginX = 5000;
  picture->ViewOriginY = 5000;
  RedrawView(*picture, progress);
  // The held origin is written back to the picture, not just used for drawing.
  EXPECT_EQ(picture->ViewOriginX, 1520);
  EXPECT_EQ(picture->ViewOriginY, 1000);
  // Traces back to the lit point: 1520 + 759 = 2279 and 1499 - (1000 + 499) = 0.
  EXPECT_EQ(picture->DisplayBitmap.Pixel(759, 499), (Rgb{200, 200, 200}));
}

}  // namespace
}  // namespace tarnwell
