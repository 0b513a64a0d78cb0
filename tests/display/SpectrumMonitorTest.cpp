// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "picture/Palette.h"
#include "app/ReceptionEngine.h"
#include "support/FakeSeams.h"
#include "support/SpectrumReference.h"

namespace tarnwell {
namespace {

// Feeds synthetic samples to the engine's spectrum monitor and checks the traces, the waterfall
// and the bitmap they are painted into. A test fills the input buffer, calls Update, then reads
// back levels, pixels or the count of show callbacks. Graph column p shows frequency bin 215 + 3p.
// One test holds the bitmap against a reference updated in step, and the click tests compare
// snapshots taken before and after.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGrey{128, 128, 128};

class SpectrumMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e = std::make_unique<ReceptionEngine>();
    e->Window.Set(&progress, &messages, &text);
    e->Window.ShowSpectrum = [this] { ++shows; };
  }

  // A bin makes that many cycles in 4096 samples, and the amplitudes of several pairs add up. An
  // empty list leaves v at zero, so SetSines({}) writes silence over the whole buffer.
  void SetSines(std::initializer_list<std::pair<int, double>> binsAndAmplitudes) {
    for (int j = 0; j < kBufferSamples; ++j) {
      double v = 0;
      for (auto [bin, amplitude] : binsAndAmplitudes) {
        v += amplitude * std::sin(2 * std::numbers::pi * bin * j / 4096 + 0.3);
      }
      e->State.SpectrumInput[j] = v;
    }
  }

  std::vector<std::uint8_t> Bytes() const {
    const auto* d = e->SpectrumBitmap.Data();
    return {d, d + e->SpectrumBitmap.Stride() * kSpectrumHeight};
  }

  std::unique_ptr<ReceptionEngine> e;
  test::FakeProgress progress;
  test::FakeMessages messages;
  test::FakeTextPainter text;
  int shows = 0;
};

TEST_F(SpectrumMonitorTest, SilenceLaysAllTracesOnTheBottomRowAndABlackWaterfallRow) {
  SetSines({});
  for (int n = 0; n < 5; ++n) e->Spectrum.Update();
  EXPECT_EQ(shows, 5);
  // Five silent traces share row 29, so this colour can show there only if the newest trace is
  // painted over the older ones.
  const Rgb newest = PaletteColor(225, BlueRay, false);
  for (int p = 0; p < 100; ++p) {
    EXPECT_EQ(e->Spectrum.ShownLevel(p), 0.0) << p;
    for (int n = 0; n < 5; ++n) ASSERT_EQ(e->Spectrum.Trace(n, p), 0.0);
    EXPECT_EQ(e->Spectrum.WaterfallValue(p, 0), -500);
    // The last segment stops short of column 99.
    EXPECT_EQ(e->SpectrumBitmap.Pixel(p, 29), p < 99 ? newest : kBlack) << p;
    EXPECT_EQ(e->SpectrumBitmap.Pixel(p, 30), kBlack) << p;
    EXPECT_EQ(e->SpectrumBitmap.Pixel(p, 105), kBlack) << p;
  }
  // Above the traces only the dotted guides: rows 0, 2, ..., 28 of columns 24 and 72.
  for (int y = 0; y < 29; ++y) {
    for (int x = 0; x < 100; ++x) {
      const bool guide = (x == 24 || x == 72) && y % 2 == 0;
      ASSERT_EQ(e->SpectrumBitmap.Pixel(x, y), guide ? kGrey : kBlack) << x << "," << y;
    }
  }
}

struct SineCase {
  int bin;
  int column;
};

class SpectrumPeak : public SpectrumMonitorTest, public ::testing::WithParamInterface<SineCase> {};

TEST_P(SpectrumPeak, SineAtTheGuideBinPeaksAtTheGuideColumn) {
  const auto c = GetParam();
  SetSines({{c.bin, 2000.0}});
  e->Spectrum.Update();
  int best = 0;
  for (int p = 1; p < 100; ++p) {
    // Trace 4 is the newest of the five. The strict comparison keeps the leftmost column on a tie.
    if (e->Spectrum.Trace(4, p) > e->Spectrum.Trace(4, best)) best = p;
  }
  EXPECT_EQ(best, c.column);
  // A clear peak inside the graph, not clamped at its top.
  EXPECT_GT(e->Spectrum.Trace(4, best), 5.0);
  EXPECT_LT(e->Spectrum.Trace(4, best), 29.0);
  EXPECT_LT(e->Spectrum.Trace(4, best + 8), e->Spectrum.Trace(4, best) - 3.0);
  // The hottest waterfall column is the same.
  int hottest = 0;
  for (int p = 1; p < 100; ++p) {
    if (e->Spectrum.WaterfallValue(p, 0) > e->Spectrum.WaterfallValue(hottest, 0)) hottest = p;
  }
  EXPECT_EQ(hottest, c.column);
}

// The pairs follow from the spacing of three bins per column: 215 + 3 * 24 = 287 and 215 + 3 * 72
// = 431.
INSTANTIATE_TEST_SUITE_P(GuideLines, SpectrumPeak,
                         ::testing::Values(SineCase{287, 24}, SineCase{431, 72}));

TEST_F(SpectrumMonitorTest, EveryPixelAndShownLevelMatchTheStepByStepUpdate) {
  // The reference lives across the loop like the engine, because older traces and waterfall rows
  // depend on earlier updates; a new one per pass would lose that history.
  test::SpectrumReference reference;
  Bitmap24 expected(kSpectrumWidth, kSpectrumHeight);
  std::uint32_t seed = 12345;
  double highestTrace = 0;
  int highestWaterfall = -1000;
  // Rising strength walks the traces from the bottom clamp to the top clamp
  // and the waterfall over its whole ramp, 1020 included or not.
  for (int update = 0; update < 90; ++update) {
    // The exponent restarts at update 45, so the strength climbs from 1 to about 103,000 twice,
    // and the drop between the climbs is tested with loud history still on the graph.
    const double scale = std::pow(1.3, update % 45);
    for (int j = 0; j < kBufferSamples; ++j) {
      // Unsigned arithmetic wraps by definition, so the noise is the same on every run. The top 24
      // bits scale to -0.5 up to just below 0.5.
      seed = seed * 1664525u + 1013904223u;
      const double noise = static_cast<double>(seed >> 8) / (1u << 24) - 0.5;
      e->State.SpectrumInput[j] =
          scale * (noise + 3 * std::sin(2 * std::numbers::pi * (250 + update) * j / 4096));
    }
    e->Spectrum.Update();
    reference.Update(e->State.SpectrumInput, expected);
    for (int p = 0; p < 100; ++p) {
      ASSERT_EQ(e->Spectrum.ShownLevel(p), reference.Levels[215 + 3 * p]) << update << " " << p;
      highestTrace = std::max(highestTrace, e->Spectrum.Trace(4, p));
      highestWaterfall = std::max(highestWaterfall, e->Spectrum.WaterfallValue(p, 0));
    }
    ASSERT_TRUE(std::equal(expected.Data(), expected.Data() + expected.Stride() * kSpectrumHeight,
                           e->SpectrumBitmap.Data()))
        << "update " << update;
  }
  // The comparison with the reference would pass even if the input never became loud enough, so
  // these two maxima prove that the top clamp and the upper ramp were reached.
  EXPECT_EQ(highestTrace, 29.0);
  EXPECT_GT(highestWaterfall, 765);
}

TEST_F(SpectrumMonitorTest, LeftClickStopsWithARedBandAndRestartsUnchangedUntilTheNextUpdate) {
  SetSines({{300, 5000.0}});
  e->Spectrum.Update();
  const auto running = Bytes();
  shows = 0;

  e->Spectrum.MouseUp(true);
  EXPECT_EQ(e->State.SpectrumOn, 0);
  EXPECT_EQ(shows, 1);
  for (int x = 0; x < 100; ++x) EXPECT_EQ(e->SpectrumBitmap.Pixel(x, 105), kRed) << x;
  // Stopping may change only the rows from 96 down, so the first 96 strides are compared with the
  // picture of the running monitor.
  EXPECT_TRUE(std::equal(running.begin(), running.begin() + 96 * e->SpectrumBitmap.Stride(),
                         e->SpectrumBitmap.Data()));
  ASSERT_EQ(text.Calls.size(), 1u);
  EXPECT_EQ(text.Calls[0].text, "スペクトル動作停止中");
  EXPECT_EQ(text.Calls[0].x, -1);
  EXPECT_EQ(text.Calls[0].y, 96);
  EXPECT_EQ(text.Calls[0].face, "ＭＳゴシック");
  EXPECT_EQ(text.Calls[0].pointSize, 8);
  EXPECT_EQ(text.Calls[0].foreground, (Rgb{255, 255, 255}));
  EXPECT_EQ(text.Calls[0].background, kRed);

  const auto stopped = Bytes();
  e->Spectrum.MouseUp(true);
  EXPECT_EQ(e->State.SpectrumOn, 1);
  EXPECT_EQ(shows, 2);
  EXPECT_EQ(Bytes(), stopped);
  EXPECT_EQ(text.Calls.size(), 1u);

  e->Spectrum.Update();
  for (int x = 0; x < 100; ++x) EXPECT_NE(e->SpectrumBitmap.Pixel(x, 105), kRed) << x;
}

TEST_F(SpectrumMonitorTest, RightClickDoesNothingRunningOrStopped) {
  SetSines({{300, 5000.0}});
  e->Spectrum.Update();
  // The order matters: the monitor starts out running, so the left click in the second pass stops
  // it.
  for (bool stopped : {false, true}) {
    if (stopped) e->Spectrum.MouseUp(true);
    const auto before = Bytes();
    const int showsBefore = shows;
    const auto on = e->State.SpectrumOn;
    e->Spectrum.MouseUp(false);
    EXPECT_EQ(e->State.SpectrumOn, on);
    EXPECT_EQ(shows, showsBefore);
    EXPECT_EQ(Bytes(), before);
  }
}

}  // namespace
}  // namespace tarnwell
