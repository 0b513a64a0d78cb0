// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "picture/Palette.h"
#include "app/ReceptionEngine.h"
#include "support/FakeSeams.h"
#include "support/OwnedAccess.h"

namespace tarnwell {
namespace {

using Line = std::array<std::uint8_t, kLinePoints>;

// Equal points come through both the sampling and the averaging unchanged, so a display pixel made
// from three flat lines is simply the truncated mean of their values.
Line Flat(std::uint8_t value) {
  Line line;
  line.fill(value);
  return line;
}

constexpr Rgb kCyan{0, 255, 255};

// Hands finished lines straight to the sweep code, with no sound input involved. While Sweeping is
// set, HandOver writes a line to the store at once, and the third line of a group paints one
// display column from the mean of the three and moves the cursor on. Three counters carry this
// between calls: LineCount picks the store row, LinesInColumn counts the lines gathered, and
// SweepColumn is the column to paint next.
class SweepDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e = std::make_unique<ReceptionEngine>();
    e->Window.Set(&progress, &messages, &text);
    e->Window.ShowDisplay = [this] { ++shows; };
    test::Set(e->State.Sweeping, 1);
  }

  void Feed(const Line& line, int times = 1) {
    for (int n = 0; n < times; ++n) e->Sweep.HandOver(line.data());
  }

  std::vector<std::uint8_t> DisplayBytes() const {
    const auto* d = e->Picture.DisplayBitmap.Data();
    return {d, d + e->Picture.DisplayBitmap.Stride() * kDisplayHeight};
  }

  std::unique_ptr<ReceptionEngine> e;
  test::FakeProgress progress;
  test::FakeMessages messages;
  test::FakeTextPainter text;
  int shows = 0;
};

TEST_F(SweepDisplayTest, WhileNotSweepingLinesAreNeitherStoredNorShown) {
  test::Set(e->State.Sweeping, 0);
  const auto before = DisplayBytes();
  Feed(Flat(200), 3);
  EXPECT_EQ(e->State.LineCount, 0);
  EXPECT_EQ(e->State.LinesInColumn, 0);
  EXPECT_EQ(e->Picture.Store.Row(0)[0], 0);
  EXPECT_EQ(DisplayBytes(), before);
  EXPECT_EQ(shows, 0);
  EXPECT_TRUE(text.Calls.empty());
}

TEST_F(SweepDisplayTest, TwoLinesAreStoredOnlyAndTheThirdPaintsColumnZeroAndMovesTheCursor) {
  const auto before = DisplayBytes();
  Feed(Flat(60));
  Feed(Flat(90));
  EXPECT_EQ(e->State.LineCount, 2);
  EXPECT_EQ(e->Picture.Store.Row(0)[700], 60);
  EXPECT_EQ(e->Picture.Store.Row(1)[700], 90);
  EXPECT_EQ(DisplayBytes(), before);
  EXPECT_EQ(shows, 0);

  Feed(Flat(120));
  EXPECT_EQ(e->State.LineCount, 3);
  EXPECT_EQ(e->State.SweepColumn, 1);
  EXPECT_EQ(e->State.LinesInColumn, 0);
  EXPECT_EQ(shows, 1);
  // Column 0 shows (60 + 90 + 120) / 3 = 90, in grey because the default palette gives equal red,
  // green and blue.
  for (int y : {0, 250, 499}) EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(0, y), (Rgb{90, 90, 90})) << y;
  // Cursor: the whole column 1 and the top row from 1 to 15.
  for (int y : {0, 30, 499}) EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(1, y), kCyan) << y;
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(15, 0), kCyan);
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(16, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(2, 499), (Rgb{0, 0, 0}));

  ASSERT_EQ(text.Calls.size(), 2u);
  const auto& sweeping = text.Calls[0];
  EXPECT_EQ(sweeping.text, "掃引中...");
  EXPECT_EQ(sweeping.x, 2);
  EXPECT_EQ(sweeping.y, 5);
  const auto& label = text.Calls[1];
  EXPECT_EQ(label.text, "Line# 1");
  EXPECT_EQ(label.x, 2);
  EXPECT_EQ(label.y, 16);
  for (const auto& call : text.Calls) {
    EXPECT_EQ(call.bitmap, &e->Picture.DisplayBitmap);
    EXPECT_EQ(call.face, "ＭＳゴシック");
    EXPECT_EQ(call.pointSize, 9);
    EXPECT_EQ(call.foreground, kCyan);
    EXPECT_EQ(call.background, (Rgb{0, 0, 0}));
  }
}

TEST_F(SweepDisplayTest, StoreSamplesEveryEightThirdsAndDisplayAveragesEightPointsUpsideDown) {
  Line ramp;
  for (int k = 0; k < kLinePoints; ++k) ramp[k] = static_cast<std::uint8_t>(k & 0xFF);
  Feed(ramp);
  const std::uint8_t* row = e->Picture.Store.Row(0);
  // Store column j takes point j * 8 / 3 rounded down, so 1500 columns span the 4000 points: j = 2
  // gives 5 and j = 1499 gives 3997, of which the ramp holds the low byte.
  const int expectedFirst[] = {0, 2, 5, 8, 10, 13};
  for (int j = 0; j < 6; ++j) EXPECT_EQ(row[j], expectedFirst[j]) << j;
  EXPECT_EQ(row[1499], 3997 & 0xFF);

  // Top display row from points 3992..3999, bottom row from points 0..7.
  Line a = Flat(0);
  for (int k = 0; k < 8; ++k) {
    a[3992 + k] = static_cast<std::uint8_t>(10 + k);  // mean 13.5, kept as 13
    a[k] = static_cast<std::uint8_t>(250 + (k % 2));  // mean 250.5, kept as 250
  }
  // The ramp counted as the first line of column 0. Resetting the counter makes the next three
  // lines a full column of their own, with no share of the ramp in the means. LineCount is left
  // alone, so they go to rows 1 to 3.
  test::Set(e->State.LinesInColumn, 0);
  Feed(a);
  Feed(Flat(200));
  Feed(Flat(1));
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(0, 0), (Rgb{71, 71, 71}));     // (13 + 200 + 1) / 3
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(0, 1), (Rgb{67, 67, 67}));     // (0 + 200 + 1) / 3
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(0, 499), (Rgb{150, 150, 150}));  // (250 + 200 + 1) / 3
}

TEST_F(SweepDisplayTest, AllWhiteLinesGiveWhiteRowsAndAWhiteColumnInTheChosenPalette) {
  Feed(Flat(255), 3);
  for (int r = 0; r < 3; ++r) {
    const std::uint8_t* row = e->Picture.Store.Row(r);
    EXPECT_EQ(std::count(row, row + kStoreColumns, 255), kStoreColumns) << r;
  }
  // Three full lines add up to 765, more than a byte holds, so a sum kept in a byte would not give
  // 255 here.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(e->Sweep.ColumnLevels[i], 255) << i;
  for (int y = 0; y < kDisplayHeight; ++y) {
    ASSERT_EQ(e->Picture.DisplayBitmap.Pixel(0, y), (Rgb{255, 255, 255})) << y;
  }

  // The colour settings of the engine choose the palette.
  e->Picture.ColourType = BlueRay;
  e->Picture.ColourInvert = true;
  Feed(Flat(210), 3);
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(1, 100), (Rgb{0, 0, 135}));
}

TEST_F(SweepDisplayTest, FullPictureEndsAtColumn759WithoutCursorAndResumingRepaintsIt) {
  // 2279 lines are 759 full columns and two more, so column 759 still shows the cursor and waits
  // for its third line. The last two values are 2277 % 200 = 77 and 78.
  for (int n = 0; n < 2279; ++n) Feed(Flat(static_cast<std::uint8_t>(n % 200)));
  EXPECT_EQ(e->State.SweepColumn, 759);
  EXPECT_EQ(e->State.LineCount, 2279);
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(759, 300), kCyan);
  const std::size_t callsBefore = text.Calls.size();
  const int showsBefore = shows;

  Feed(Flat(240));
  EXPECT_EQ(e->State.SweepColumn, 759);
  EXPECT_EQ(e->State.LineCount, 2279);
  EXPECT_EQ(e->State.LinesInColumn, 0);
  EXPECT_EQ(e->Picture.Store.Row(2279)[10], 240);
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(759, 0), (Rgb{(77 + 78 + 240) / 3, (77 + 78 + 240) / 3,
                                                  (77 + 78 + 240) / 3}));
  EXPECT_EQ(text.Calls.size(), callsBefore);  // no cursor after the last column
  EXPECT_EQ(shows, showsBefore + 1);
  EXPECT_EQ(e->State.Sweeping, 0);  // a manual sweep ends there

  // Resumed without a clear: row 2279 is overwritten and column 759 repainted.
  test::Set(e->State.Sweeping, 1);
  // With LineCount held at 2279, the three lines go to the same row and the last one stays, while
  // row 2278 keeps its 78. Gathering starts again from 0, so the column needs all three before it
  // is repainted.
  Feed(Flat(30), 3);
  EXPECT_EQ(e->State.LineCount, 2279);
  EXPECT_EQ(e->Picture.Store.Row(2279)[10], 30);
  EXPECT_EQ(e->Picture.Store.Row(2278)[10], 78);
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(759, 0), (Rgb{30, 30, 30}));
  EXPECT_EQ(e->State.SweepColumn, 759);
}

TEST_F(SweepDisplayTest, StopAndResumeKeepsTheGatheredLineButDrumSpeedChangeDropsIt) {
  Feed(Flat(0), 3);
  Feed(Flat(90));
  test::Set(e->State.Sweeping, 0);
  // This line arrives while stopped and must leave no trace: counted in, it would make the mean
  // (90 + 255 + 30) / 3 = 125 instead of 50.
  Feed(Flat(255));
  test::Set(e->State.Sweeping, 1);
  Feed(Flat(30), 2);
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(1, 10), (Rgb{50, 50, 50}));  // (90 + 30 + 30) / 3
  EXPECT_EQ(e->State.LineCount, 6);

  // The 240 goes to row 6 and starts column 2. If the speed change kept it, two more lines would
  // already paint that column, at (240 + 30 + 30) / 3 = 100.
  Feed(Flat(240));
  e->Controls.ComboBox5Change(1);
  EXPECT_EQ(e->State.LinesInColumn, 0);
  Feed(Flat(30), 2);
  EXPECT_EQ(e->State.SweepColumn, 2);  // nothing painted yet
  Feed(Flat(30));
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(2, 10), (Rgb{30, 30, 30}));
  EXPECT_EQ(e->Picture.Store.Row(6)[0], 240);  // rows already written stay
  // The dropped line keeps its store row, so ten lines have made three columns and LineCount is no
  // longer three times SweepColumn.
  EXPECT_EQ(e->State.LineCount, 10);
}

// Counters read from elsewhere (a loaded file, a future caller) index fixed
// arrays: out of range they are held at the nearest valid value.
TEST_F(SweepDisplayTest, CountersOutsideTheirRangesAreHeldInside) {
  struct Case {
    int lineCount, linesInColumn, sweepColumn;
    int storedRow, paintedColumn;
  };
  for (const Case& c : {Case{99999, 7, 900, 2279, 759}, Case{-4, -1, -20, 0, 0}}) {
    // The framework calls SetUp once per test, so it is repeated here to give the second case a
    // new engine, without the picture and counters of the first.
    SetUp();
    test::Set(e->State.LineCount, c.lineCount);
    test::Set(e->State.LinesInColumn, c.linesInColumn);
    test::Set(e->State.SweepColumn, c.sweepColumn);
    Feed(Flat(77), 3);
    EXPECT_EQ(e->Picture.Store.Row(c.storedRow)[0], 77);
    EXPECT_GE(e->State.LineCount, 0);
    EXPECT_LE(e->State.LineCount, 2279);
    EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(c.paintedColumn, 100), (Rgb{77, 77, 77}));
  }
}

TEST_F(SweepDisplayTest, EraseCursorBlackensTheSameMarks) {
  Feed(Flat(120), 3);
  // Painting the column drew two cursor texts of its own; clearing them leaves just those of
  // EraseCursor to count.
  text.Calls.clear();
  e->Sweep.EraseCursor();
  for (int y : {0, 250, 499}) EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(1, y), (Rgb{0, 0, 0}));
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(15, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(e->Picture.DisplayBitmap.Pixel(0, 0), (Rgb{120, 120, 120}));
  ASSERT_EQ(text.Calls.size(), 2u);
  EXPECT_EQ(text.Calls[1].text, "Line# 1");
  EXPECT_EQ(text.Calls[1].foreground, (Rgb{0, 0, 0}));
  EXPECT_EQ(text.Calls[1].face, "ＭＳゴシック");
}

}  // namespace
}  // namespace tarnwell
