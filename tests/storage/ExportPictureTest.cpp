// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/ExportPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "display/ReceivedPicture.h"
#include "picture/Palette.h"
#include "support/FakeSeams.h"

namespace tarnwell {
namespace {

using Plane = std::vector<std::uint8_t>;

// Every level of the store random, so that any mix-up of lines, levels or
// rounding shows.
const Plane& RandomPlane() {
  // Built on first use and then shared, as the plane is large and the tests only read it.
  static const Plane plane = [] {
    Plane p(static_cast<std::size_t>(kStoreRows) * kStoreColumns);
    // A fixed seed, and the raw generator output below in place of a distribution: the standard
    // fixes the sequence of mt19937, so a failing pixel is the same on each run and platform.
    std::mt19937 random(20240308);
    for (auto& v : p) v = static_cast<std::uint8_t>(random() & 0xFF);
    return p;
  }();
  return plane;
}

// The picture painted pixel by pixel, straight from the rules: the yardstick
// of the banded version.
Bitmap24 ReferencePicture(const Plane& plane, int n, int size, bool turned, std::int32_t type, bool invert) {
  auto L = [&](int line, int k) -> int { return plane[static_cast<std::size_t>(line) * kStoreColumns + k]; };
  // The palette is applied to the averaged level. Averaging colours after the lookup would give
  // other results for palettes that are not linear.
  auto colour = [&](int v) { return PaletteColor(v, type, invert); };
  int w = size == 1 ? (n + 1) / 3 : size == 2 ? (n + 1) / 2 : n + 1;
  int h = size == 1 ? 500 : size == 2 ? 750 : 1500;
  if (turned) std::swap(w, h);
  Bitmap24 b(w, h);
  if (size == 3) {
    for (int line = 0; line <= n; ++line) {
      for (int k = 0; k < 1500; ++k) {
        if (turned) {
          SetPixel24(b, k, line, colour(L(line, k)));
        } else {
          // Not turned, a line becomes a column with level 1499 at the top and level 0 at the
          // bottom. Turned, it is a row read from level 0.
          SetPixel24(b, line, 1499 - k, colour(L(line, k)));
        }
      }
    }
  } else if (size == 2) {
    // Groups of lines run along the height when turned and along the width otherwise. With no
    // whole group the loop does not run and the bitmap stays empty.
    const int groups = turned ? h : w;
    for (int g = 0; g < groups; ++g) {
      for (int r = 0; r < 750; ++r) {
        int a[2];
        for (int i = 0; i < 2; ++i) {
          const int line = 2 * g + i;
          // Unturned rows count down from the end: r = 0 takes levels 1498 and 1499, r = 749 takes
          // 0 and 1.
          a[i] = turned ? (L(line, 2 * r) + L(line, 2 * r + 1)) / 2 : (L(line, 1498 - 2 * r) + L(line, 1499 - 2 * r)) / 2;
        }
        // Rounded down twice, first within each line and then across the two. Levels 1, 2 and 2, 3
        // give 1 and 2, then 1, whereas one division of the sum 8 by 4 would give 2. The exporter
        // must keep this order to match.
        const int v = (a[0] + a[1]) / 2;
        if (turned) {
          SetPixel24(b, r, g, colour(v));
        } else {
          SetPixel24(b, g, r, colour(v));
        }
      }
    }
  } else {
    const int groups = turned ? h : w;
    for (int g = 0; g < groups; ++g) {
      for (int r = 0; r < 500; ++r) {
        int sum = 0;
        for (int i = 0; i < 3; ++i) {
          const int line = 3 * g + i;
          // Again each line is rounded down before the lines are added. Level sums of 5, 5 and 8
          // give 1 + 1 + 2 = 4 and then 1, where 18 / 9 would be 2.
          sum += turned ? (L(line, 3 * r) + L(line, 3 * r + 1) + L(line, 3 * r + 2)) / 3
                        : (L(line, 1497 - 3 * r) + L(line, 1498 - 3 * r) + L(line, 1499 - 3 * r)) / 3;
        }
        if (turned) {
          SetPixel24(b, r, g, colour(sum / 3));
        } else {
          SetPixel24(b, g, r, colour(sum / 3));
        }
      }
    }
  }
  return b;
}

// LineCount is the index of the last line, as in the reference. Width and Height are written out
// by hand, so a size mistake shared by exporter and reference would still show.
struct ShapeCase {
  int LineCount;
  int Size;
  bool Turned;
  int Width;
  int Height;
  std::int32_t ColourType;
  bool Invert;
};

class ExportShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ExportShapes, SizeAndEveryPixelMatchTheReference) {
  const ShapeCase c = GetParam();
  SilentProgress progress;
  const Bitmap24 built =
      BuildExportBitmap(RandomPlane().data(), c.LineCount, c.Size, c.Turned, c.ColourType, c.Invert, 100, progress);
  ASSERT_EQ(built.Width(), c.Width);
  ASSERT_EQ(built.Height(), c.Height);
  // The size can be asked for without building the picture; it has to agree with the bitmap that
  // is then built.
  const ExportDimensions d = ExportPictureDimensions(c.LineCount, c.Size, c.Turned);
  EXPECT_EQ(d.Width, c.Width);
  EXPECT_EQ(d.Height, c.Height);
  const Bitmap24 reference = ReferencePicture(RandomPlane(), c.LineCount, c.Size, c.Turned, c.ColourType, c.Invert);
  ASSERT_EQ(reference.Width(), c.Width);
  for (int y = 0; y < c.Height; ++y) {
    // Compares the three bytes of each pixel and leaves out any padding after them. For a width of
    // zero the range is empty and the row passes.
    ASSERT_TRUE(std::equal(built.Row(y), built.Row(y) + 3 * c.Width, reference.Row(y))) << "row " << y;
  }
}

// Each size appears turned and unturned, with the three palettes and the inversion spread over the
// rows. The small counts try the ends: 50 means 51 lines, so 25 pairs and one line over, while 1
// at a third of the size has no whole group and gives a picture 0 wide and 500 high.
INSTANTIATE_TEST_SUITE_P(
    Table, ExportShapes,
    ::testing::Values(ShapeCase{599, 1, false, 200, 500, Monotone, false},
                      ShapeCase{599, 1, true, 500, 200, BlueRay, false},
                      ShapeCase{599, 2, false, 300, 750, ColorTemperature, true},
                      ShapeCase{599, 2, true, 750, 300, Monotone, true},
                      ShapeCase{599, 3, false, 600, 1500, BlueRay, true},
                      ShapeCase{599, 3, true, 1500, 600, ColorTemperature, false},
                      // The whole store.
                      ShapeCase{2279, 1, false, 760, 500, ColorTemperature, false},
                      ShapeCase{2279, 2, true, 750, 1140, BlueRay, false},
                      ShapeCase{2279, 3, false, 2280, 1500, Monotone, false},
                      ShapeCase{2279, 3, true, 1500, 2280, Monotone, true},
                      // Partial groups at the end are left out; band edges.
                      ShapeCase{4, 1, false, 1, 500, Monotone, false},
                      ShapeCase{50, 2, false, 25, 750, BlueRay, false},
                      ShapeCase{16, 3, false, 17, 1500, Monotone, false},
                      // No whole column.
                      ShapeCase{1, 1, false, 0, 500, Monotone, false},
                      ShapeCase{0, 2, true, 750, 0, Monotone, false}));

TEST(ExportCorners, FullSizeCornersBothWays) {
  // One middle grey except at the four corners, each with its own level, so a mirrored picture
  // cannot be taken for a turned one.
  auto plane = std::make_unique<Plane>(static_cast<std::size_t>(kStoreRows) * kStoreColumns, 128);
  const int n = 599;
  auto at = [&](int line, int k) -> std::uint8_t& { return (*plane)[static_cast<std::size_t>(line) * kStoreColumns + k]; };
  at(0, 1499) = 10;
  at(n, 0) = 20;
  at(0, 0) = 30;
  at(n, 1499) = 40;
  SilentProgress progress;
  const auto grey = [](int v) { return Rgb{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)}; };

  const Bitmap24 received = BuildExportBitmap(plane->data(), n, 3, false, Monotone, false, 100, progress);
  EXPECT_EQ(received.Pixel(0, 0), grey(10));        // level 1499 of line 0: top left
  EXPECT_EQ(received.Pixel(n, 1499), grey(20));     // level 0 of line N: bottom right
  EXPECT_EQ(received.Pixel(0, 1499), grey(30));
  EXPECT_EQ(received.Pixel(n, 0), grey(40));

  // Turned a quarter turn clockwise: the first line is the top row.
  const Bitmap24 turned = BuildExportBitmap(plane->data(), n, 3, true, Monotone, false, 100, progress);
  EXPECT_EQ(turned.Pixel(0, 0), grey(30));          // level 0 of line 0: top left
  EXPECT_EQ(turned.Pixel(1499, 0), grey(10));
  EXPECT_EQ(turned.Pixel(0, n), grey(20));
  EXPECT_EQ(turned.Pixel(1499, n), grey(40));
}

TEST(ExportProgress, BarRisesToTheScaleAndEventsRunThroughout) {
  struct Case {
    int Size;
    bool Turned;
    int Scale;
    std::size_t Steps;  // groups whose index is a multiple of the step
  };
  // All 2280 lines are used, so there are 2280, 1140 or 760 groups for sizes 3, 2 and 1. The
  // expected 30 steps for size 2 and 20 for size 1 fit one step in 38 groups, the 20 for size 3
  // one in 114. Turning does not change the number.
  for (const Case c : {Case{3, false, 100, 20}, Case{3, true, 50, 20}, Case{1, false, 50, 20}, Case{2, true, 100, 30}}) {
    test::FakeProgress progress;
    BuildExportBitmap(RandomPlane().data(), 2279, c.Size, c.Turned, Monotone, false, c.Scale, progress);
    SCOPED_TRACE(testing::Message() << "size " << c.Size << (c.Turned ? " turned" : ""));
    ASSERT_EQ(progress.Steps.size(), c.Steps);
    // Equal neighbours are allowed, since whole percentages can repeat at a small scale; going
    // back is not.
    EXPECT_TRUE(std::is_sorted(progress.Steps.begin(), progress.Steps.end()));
    EXPECT_LE(progress.Steps.back(), c.Scale);
    // The last step comes at the start of the last stretch of groups, so it may fall short of the
    // scale, but by no more than a tenth: at least 45 for a scale of 50.
    EXPECT_GE(progress.Steps.back(), c.Scale * 9 / 10);
    EXPECT_GE(progress.EventPasses, static_cast<int>(c.Steps));
  }
}

TEST(ExportSource, TheWorkPlaneHoldsTheLinesWhileUprightIsShown) {
  ReceiverState state;
  Seams seams;
  auto picture = std::make_unique<ReceivedPicture>(state, seams);
  // Addresses are compared, not levels: the source is a pointer into the picture's own store,
  // chosen afresh at each call by the view flag.
  EXPECT_EQ(ReceivedLevels(*picture), picture->Store.Row(0));
  picture->UprightView = true;
  EXPECT_EQ(ReceivedLevels(*picture), picture->Store.WorkRow(0));
}

}  // namespace
}  // namespace tarnwell
