// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "reception/RobustFrontEnd.h"

namespace tarnwell {
namespace {

// The finest detail of a chart at IOC 576 and 120 lpm: black and white
// picture elements one after the other, 3618 a second.
std::vector<std::int16_t> FinestStripes(int buffers) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(buffers) * kBufferSamples);
  double phase = 0.0;
  for (std::size_t n = 0; n < samples.size(); ++n) {
    const bool white = static_cast<long>(n * 3618.0 / kSampleRateHz) % 2 == 1;
    phase += 2 * M_PI * (white ? 2300.0 : 1500.0) / kSampleRateHz;
    samples[n] = static_cast<std::int16_t>(std::lround(16000 * std::sin(phase)));
  }
  return samples;
}

// Standard deviation of the levels the front end's products give, over the
// last second.
double LevelSwing(const RobustFrontEnd& front) {
  const std::int64_t end = front.ProductRe().End();
  const std::int64_t first = end - static_cast<std::int64_t>(RobustFrontEnd::kRateHz);
  double sum = 0.0, squares = 0.0;
  for (std::int64_t n = first; n < end; ++n) {
    const double level = RobustFrontEnd::Level(std::atan2(front.ProductIm().At(n), front.ProductRe().At(n)));
    sum += level;
    squares += level * level;
  }
  const double count = static_cast<double>(end - first);
  return std::sqrt(squares / count - (sum / count) * (sum / count));
}

TEST(ChartFrontEnd, WideBandKeepsTheFinestStripesAndNarrowsToTheStandardOne) {
  const std::vector<std::int16_t> audio = FinestStripes(30);
  auto standard = std::make_unique<RobustFrontEnd>();
  auto wide = std::make_unique<RobustFrontEnd>(2000.0);
  auto narrowed = std::make_unique<RobustFrontEnd>(2000.0);
  narrowed->BlendWithStandard(1.0);
  for (std::size_t at = 0; at < audio.size(); at += kBufferSamples) {
    standard->Process(audio.data() + at);
    wide->Process(audio.data() + at);
    narrowed->Process(audio.data() + at);
  }
  // The standard band leaves the stripes a grey ripple; the wide one keeps
  // much more of their black and white.
  EXPECT_GT(LevelSwing(*wide), 1.5 * LevelSwing(*standard));
  // Fully narrowed, it is the standard band, product for product.
  int differing = 0;
  const std::int64_t end = standard->ProductRe().End();
  for (std::int64_t n = end - 5000; n < end; ++n)
    differing += standard->ProductRe().At(n) != narrowed->ProductRe().At(n) ||
                 standard->ProductIm().At(n) != narrowed->ProductIm().At(n);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace tarnwell
