// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/ChartRows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <numeric>
#include <vector>

#include "support/ImageReadBack.h"

namespace tarnwell {
namespace {

namespace fs = std::filesystem;

constexpr double kPeriod = 11025.0;  // 120 lpm

// Row i of a chart: every level 100 + i (grey: nothing like a phasing
// line), so the rows kept can be read off the picture.
void AddRows(ChartRows& rows, int count, int width, const std::vector<bool>& phasing = {},
             const std::vector<bool>& stop = {}) {
  std::vector<std::uint8_t> line(static_cast<std::size_t>(width));
  for (int i = 0; i < count; ++i) {
    std::fill(line.begin(), line.end(), static_cast<std::uint8_t>(100 + i));
    const bool p = i < static_cast<int>(phasing.size()) && phasing[static_cast<std::size_t>(i)];
    const bool s = i < static_cast<int>(stop.size()) && stop[static_cast<std::size_t>(i)];
    rows.Add(line.data(), width, 1000.0 + i * kPeriod, kPeriod, p, s);
  }
}

// The first line of the picture and how many there are.
std::pair<int, int> Kept(const GreyImage& image) {
  if (image.Height == 0) return {-1, 0};
  return {image.Levels[0] - 100, image.Height};
}

struct TrimCase {
  const char* Name;
  ChartBounds Bounds;
  std::vector<bool> Phasing;
  std::vector<bool> Stop;
  bool KeepAll;
  int FirstLine;
  int Lines;
};

// 40 lines, line i starting at 1000 + i * kPeriod.
const double kLine = kPeriod;
std::vector<bool> Marks(int from, int to) {
  std::vector<bool> m(40, false);
  for (int i = from; i < to; ++i) m[static_cast<std::size_t>(i)] = true;
  return m;
}

class ChartTrim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(ChartTrim, LeavesOutPhasingAndStopOnly) {
  const TrimCase& c = GetParam();
  ChartRows rows;
  rows.Enable();
  AddRows(rows, 40, 905, c.Phasing, c.Stop);
  const GreyImage image = rows.Take(c.Bounds, c.KeepAll);
  EXPECT_EQ(Kept(image), std::make_pair(c.FirstLine, c.Lines));
  EXPECT_EQ(image.Width, 905);
  EXPECT_EQ(image.Levels.size(), static_cast<std::size_t>(905) * c.Lines);
  EXPECT_EQ(rows.Rows(), 0) << "the rows stay for the next picture";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChartTrim,
    ::testing::Values(
        TrimCase{"NothingKnown", {}, {}, {}, false, 0, 40},
        // Phasing ended past the middle of line 9: lines 0..9 go.
        TrimCase{"PhasingEndMeasured", {1000 + 9.6 * kLine, -1}, {}, {}, false, 10, 30},
        TrimCase{"StopOnsetMeasured", {-1, 1000 + 35.2 * kLine}, {}, {}, false, 0, 35},
        TrimCase{"Both", {1000 + 5 * kLine, 1000 + 30 * kLine}, {}, {}, false, 5, 25},
        TrimCase{"KeepAll", {1000 + 5 * kLine, 1000 + 30 * kLine}, Marks(0, 3), Marks(38, 40), true, 0, 40},
        TrimCase{"PhasingMarked", {}, Marks(0, 6), {}, false, 6, 34},
        TrimCase{"StopMarked", {}, {}, Marks(36, 40), false, 0, 36},
        // A phasing line in the middle of the chart is picture.
        TrimCase{"PhasingMarkInTheMiddleStays", {}, Marks(20, 21), {}, false, 0, 40},
        // Bounds of a transmission after these lines say nothing of them.
        TrimCase{"BoundsOfALaterTransmission", {1000 + 90 * kLine, 1000 + 95 * kLine}, {}, {}, false, 0, 40},
        TrimCase{"StopBeforeThePicture", {-1, 10.0}, {}, {}, false, 0, 40},
        // Nothing but phasing and stop: the lines are given, not nothing.
        TrimCase{"NothingLeftGivesTheWhole", {1000 + 20 * kLine, 1000 + 19 * kLine}, {}, {}, false, 0, 40}),
    [](const auto& info) { return std::string(info.param.Name); });

// Rows of `width` levels: black with a white pulse from `pulseAt` for `pulse` elements.
std::vector<std::uint8_t> PulseRow(int width, int pulseAt, int pulse) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width), 10);
  for (int k = 0; k < pulse; ++k) row[static_cast<std::size_t>((pulseAt + k) % width)] = 240;
  return row;
}

TEST(ChartRows, WhatLooksLikeAPhasingLine) {
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Row;
    bool Phasing;
  };
  std::vector<std::uint8_t> noisy = PulseRow(905, 300, 45);  // light specks of noise on it
  for (int k = 0; k < 905; k += 17) noisy[static_cast<std::size_t>(k)] = 200;
  std::vector<std::uint8_t> chart(905, 230);  // white with black lines, as charts are
  for (int k = 0; k < 905; k += 60) chart[static_cast<std::size_t>(k)] = 5;
  std::vector<std::uint8_t> grey(905, 120);
  const Case cases[] = {
      {"PulseInside", PulseRow(905, 300, 45), true},
      {"PulseAcrossTheEnds", PulseRow(905, 880, 45), true},
      {"NoisyPhasingLine", noisy, true},
      {"PulseTooWide", PulseRow(905, 100, 200), false},
      {"Chart", chart, false},
      {"Grey", grey, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LooksLikePhasingLine(c.Row.data(), 905), c.Phasing);
  }
}

TEST(ChartRows, KeepsNothingUntilEnabledAndStartsAfreshOnAnotherWidth) {
  ChartRows rows;
  AddRows(rows, 5, 1809);
  EXPECT_EQ(rows.Rows(), 0);
  rows.Enable();
  AddRows(rows, 5, 1809);
  EXPECT_EQ(rows.Rows(), 5);
  // An IOC 288 transmission after an IOC 576 one.
  AddRows(rows, 3, 905);
  EXPECT_EQ(rows.Rows(), 3);
  EXPECT_EQ(rows.Width(), 905);
  // Wider than any transmission: refused, the rows stay.
  std::vector<std::uint8_t> wide(ChartRows::kMaxWidth + 1);
  rows.Add(wide.data(), ChartRows::kMaxWidth + 1, 0, kPeriod, false, false);
  EXPECT_EQ(rows.Rows(), 3);
}

TEST(ChartRows, HoldsAsManyLinesAsTheStore) {
  ChartRows rows;
  rows.Enable();
  AddRows(rows, ChartRows::kMaxRows + 10, 905);
  const GreyImage image = rows.Take({}, true);
  EXPECT_EQ(image.Height, ChartRows::kMaxRows);
  EXPECT_EQ(image.Levels.back(), static_cast<std::uint8_t>(100 + ChartRows::kMaxRows - 1));
}

TEST(ChartRows, WidthIsTheIndexOfCooperationTimesPi) {
  EXPECT_EQ(ChartWidthForIoc(576), 1809);
  EXPECT_EQ(ChartWidthForIoc(288), 905);
  EXPECT_EQ(ChartWidthForIoc(352), 1106);
}

TEST(ShrinkLine, KeepsLevelsAndEdgesWhereTheyWere) {
  std::vector<std::uint8_t> line(4000, 77);
  std::vector<std::uint8_t> out(1809);
  ShrinkLine(line.data(), 4000, out.data(), 1809);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t v) { return v == 77; }));

  // Black to the middle, white after it: the edge stays in the middle,
  // the one element across it is grey, and the mean is kept.
  std::fill(line.begin(), line.begin() + 2000, 0);
  std::fill(line.begin() + 2000, line.end(), 255);
  ShrinkLine(line.data(), 4000, out.data(), 1809);
  EXPECT_EQ(out[903], 0);
  EXPECT_GT(out[904], 0);
  EXPECT_LT(out[904], 255);
  EXPECT_EQ(out[905], 255);
  const double mean = std::accumulate(out.begin(), out.end(), 0.0) / out.size();
  EXPECT_NEAR(mean, 127.5, 0.2);
}

TEST(GreyPng, ReadsBackAsWrittenInEightBitGrey) {
  const fs::path folder = fs::path(::testing::TempDir()) / ("greypng-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  GreyImage image;
  image.Width = 905;
  image.Height = 7;
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) image.Levels.push_back(static_cast<std::uint8_t>((x * 3 + y * 40) % 256));
  const std::string path = (folder / "chart.png").string();
  const PictureWriteResult written = WriteGreyPngFile(image, path);
  ASSERT_TRUE(written.Written) << written.Reason;

  // The header: 8 bits, colour type 0 (grey).
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char head[26] = {};
  ASSERT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
  std::fclose(f);
  EXPECT_EQ(head[24], 8);
  EXPECT_EQ(head[25], 0);

  const test::ReadBackImage back = test::ReadImageBack(path);
  ASSERT_TRUE(back.Ok) << back.Error;
  ASSERT_EQ(back.Width, 905);
  ASSERT_EQ(back.Height, 7);
  int differing = 0;
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 905; ++x) {
      const std::uint8_t level = image.Levels[static_cast<std::size_t>(y) * 905 + x];
      differing += !(back.Pixel(x, y) == Rgb{level, level, level});
    }
  }
  EXPECT_EQ(differing, 0);

  // Nothing to write is refused, not written as an empty file.
  EXPECT_FALSE(WriteGreyPngFile(GreyImage{}, (folder / "empty.png").string()).Written);
  EXPECT_FALSE(fs::exists(folder / "empty.png"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace tarnwell
