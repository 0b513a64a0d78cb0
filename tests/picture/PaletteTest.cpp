// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "picture/Draw.h"
#include "picture/Palette.h"

namespace tarnwell {
namespace {

// Checks picture colours and drawing against fixed expected values. Two tables feed parameterised
// tests, one for the palettes and one for the waterfall ramp, and a loop over all 256 levels ties
// inverted and unknown palettes back to plain ones. The drawing tests work on bitmaps of their
// own: they read raw bytes to settle channel order and bounds, and turn a drawn line into a sorted
// list of pixels. No state passes between tests, so their order does not matter.
struct PaletteCase {
  int level;
  // A plain integer lets a case pass values that name no palette, such as 7 or -1.
  std::int32_t type;
  bool invert;
  Rgb expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PaletteCase; without it a failing case is printed as raw bytes.
void PrintTo(const PaletteCase& c, std::ostream* os) {
  *os << "level " << c.level << " type " << c.type << (c.invert ? " inverted" : "");
}

class PaletteReference : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteReference, GivesTheReferenceColour) {
  const auto& c = GetParam();
  EXPECT_EQ(PaletteColor(c.level, c.type, c.invert), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    AllPalettes, PaletteReference,
    ::testing::Values(
        // Monotone: greys, mirrored by invert; unknown types paint as Monotone.
        PaletteCase{0, Monotone, false, {0, 0, 0}}, PaletteCase{255, Monotone, false, {255, 255, 255}},
        PaletteCase{100, Monotone, false, {100, 100, 100}},
        PaletteCase{0, Monotone, true, {255, 255, 255}}, PaletteCase{255, Monotone, true, {0, 0, 0}},
        PaletteCase{100, Monotone, true, {155, 155, 155}},
        PaletteCase{100, 7, false, {100, 100, 100}}, PaletteCase{100, 1, false, {100, 100, 100}},
        PaletteCase{100, -1, true, {155, 155, 155}},
        // BlueRay: segment ends and the five trace colours.
        PaletteCase{0, BlueRay, false, {0, 0, 0}}, PaletteCase{84, BlueRay, false, {0, 0, 252}},
        PaletteCase{85, BlueRay, false, {0, 0, 255}}, PaletteCase{169, BlueRay, false, {0, 252, 255}},
        PaletteCase{170, BlueRay, false, {0, 255, 255}}, PaletteCase{254, BlueRay, false, {252, 255, 255}},
        PaletteCase{255, BlueRay, false, {255, 255, 255}},
        PaletteCase{45, BlueRay, false, {0, 0, 135}}, PaletteCase{90, BlueRay, false, {0, 15, 255}},
        PaletteCase{135, BlueRay, false, {0, 150, 255}}, PaletteCase{180, BlueRay, false, {30, 255, 255}},
        PaletteCase{225, BlueRay, false, {165, 255, 255}},
        PaletteCase{0, BlueRay, true, {255, 255, 255}}, PaletteCase{210, BlueRay, true, {0, 0, 135}},
        // ColorTemperature: the reference values, including the clamped segment ends.
        PaletteCase{0, ColorTemperature, false, {0, 0, 0}},
        PaletteCase{42, ColorTemperature, false, {0, 0, 252}},
        PaletteCase{43, ColorTemperature, false, {0, 6, 255}},
        PaletteCase{85, ColorTemperature, false, {0, 255, 249}},
        PaletteCase{127, ColorTemperature, false, {0, 255, 0}},
        PaletteCase{128, ColorTemperature, false, {12, 255, 0}},
        PaletteCase{169, ColorTemperature, false, {255, 255, 0}},
        PaletteCase{170, ColorTemperature, false, {255, 243, 0}},
        PaletteCase{212, ColorTemperature, false, {255, 0, 0}},
        PaletteCase{213, ColorTemperature, false, {255, 18, 18}},
        PaletteCase{254, ColorTemperature, false, {255, 255, 255}},
        PaletteCase{255, ColorTemperature, false, {255, 255, 255}},
        PaletteCase{255, ColorTemperature, true, {0, 0, 0}},
        PaletteCase{213, ColorTemperature, true, {0, 0, 252}}));

// Inverting is looking up 255 - level: BlueRay at 210 inverted is level 45 plain, {0, 0, 135} in
// the table above.
TEST(Palette, InvertMirrorsTheLevelAndUnknownTypesPaintAsMonotoneForEveryLevel) {
  for (int level = 0; level <= 255; ++level) {
    for (std::int32_t type : {0, 2, 3}) {
      EXPECT_EQ(PaletteColor(level, type, true), PaletteColor(255 - level, type, false))
          << "level " << level << " type " << type;
    }
    EXPECT_EQ(PaletteColor(level, 7, false), PaletteColor(level, Monotone, false)) << level;
    EXPECT_EQ(PaletteColor(level, 7, true), PaletteColor(level, Monotone, true)) << level;
  }
}

struct WaterfallCase {
  int value;
  Rgb expected;
};

class WaterfallRamp : public ::testing::TestWithParam<WaterfallCase> {};

TEST_P(WaterfallRamp, Edges) {
  EXPECT_EQ(WaterfallColor(GetParam().value), GetParam().expected) << GetParam().value;
}

// Each channel fills over 255 steps, blue first, then green, then red: 509 is 254 past the start
// of green, hence {0, 254, 255}. From 765 on the colour stays white, except that exactly 1020 is
// yellow; its neighbours 1019 and 1021 pin that down to the single value.
INSTANTIATE_TEST_SUITE_P(
    Edges, WaterfallRamp,
    ::testing::Values(WaterfallCase{-1000, {0, 0, 0}}, WaterfallCase{-1, {0, 0, 0}},
                      WaterfallCase{0, {0, 0, 0}}, WaterfallCase{254, {0, 0, 254}},
                      WaterfallCase{255, {0, 0, 255}}, WaterfallCase{509, {0, 254, 255}},
                      WaterfallCase{510, {0, 255, 255}}, WaterfallCase{764, {254, 255, 255}},
                      WaterfallCase{765, {255, 255, 255}}, WaterfallCase{766, {255, 255, 255}},
                      WaterfallCase{1019, {255, 255, 255}}, WaterfallCase{1020, {255, 255, 0}},
                      WaterfallCase{1021, {255, 255, 255}}, WaterfallCase{100000, {255, 255, 255}}));

TEST(SetPixel24, WritesBlueGreenRedInsideAndNothingOutside) {
  Bitmap24 bitmap(760, 500);
  bitmap.Fill({1, 2, 3});
  // A copy of the whole buffer, row padding included, so a stray write anywhere within it shows
  // up.
  const std::vector<std::uint8_t> before(bitmap.Data(), bitmap.Data() + bitmap.Stride() * 500);

  // One step past each edge, then a point outside on both axes. Unchecked, x = 760 in row 0 would
  // land in that row's padding or in the next row.
  for (auto [x, y] : {std::pair{760, 0}, std::pair{0, -1}, std::pair{-1, 0}, std::pair{0, 500},
                      std::pair{-5, 600}}) {
    SetPixel24(bitmap, x, y, {255, 255, 255});
  }
  EXPECT_TRUE(std::equal(before.begin(), before.end(), bitmap.Data()));

  // The last valid column and row, so a bounds check that is one too strict fails here.
  SetPixel24(bitmap, 759, 499, {10, 20, 30});
  const std::uint8_t* p = bitmap.Row(499) + 3 * 759;
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 10);
  EXPECT_EQ(bitmap.Pixel(758, 499), (Rgb{1, 2, 3}));
}

// Collects the pixels a line sets, in a small bitmap filled black.
std::vector<std::pair<int, int>> LinePixels(int x0, int y0, int x1, int y1, PenStyle style) {
  Bitmap24 bitmap(40, 40);
  DrawLine(bitmap, x0, y0, x1, y1, {255, 0, 0}, style);
  std::vector<std::pair<int, int>> set;
  // Scanning row by row sorts the result by y, then x, whichever way the line was drawn; expected
  // lists must use that order.
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      if (bitmap.Pixel(x, y) == Rgb{255, 0, 0}) set.emplace_back(x, y);
    }
  }
  return set;
}

TEST(DrawLine, IncludesStartExcludesEndAndDotsEveryOtherPixel) {
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(LinePixels(2, 5, 2, 5, PenStyle::Solid), P{});
  EXPECT_EQ(LinePixels(2, 5, 6, 5, PenStyle::Solid), (P{{2, 5}, {3, 5}, {4, 5}, {5, 5}}));
  // Drawn right to left, the line keeps its start at 6 and drops its end at 2.
  EXPECT_EQ(LinePixels(6, 5, 2, 5, PenStyle::Solid), (P{{3, 5}, {4, 5}, {5, 5}, {6, 5}}));
  EXPECT_EQ(LinePixels(3, 0, 3, 7, PenStyle::Dotted), (P{{3, 0}, {3, 2}, {3, 4}, {3, 6}}));
  // A steep trace step: the column changes halfway, on the half row itself.
  const P steep = LinePixels(0, 0, 1, 4, PenStyle::Solid);
  // Halfway down, at row 2, the exact column is 0.5, and it counts as column 1.
  EXPECT_EQ(steep, (P{{0, 0}, {0, 1}, {1, 2}, {1, 3}}));
  const P steepUp = LinePixels(0, 29, 1, 0, PenStyle::Solid);
  // Rows 29 up to 1 make 29 pixels; row 0 is the excluded end.
  ASSERT_EQ(steepUp.size(), 29u);
  EXPECT_EQ(steepUp.front(), (std::pair{1, 1}));  // sorted by row: the upper half is in column 1
  EXPECT_EQ(steepUp.back(), (std::pair{0, 29}));
  // Clipped, not wrapped.
  EXPECT_EQ(LinePixels(38, 1, 43, 1, PenStyle::Solid), (P{{38, 1}, {39, 1}}));
}

}  // namespace
}  // namespace tarnwell
