// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ChainTestSignal.h"

#include <algorithm>
#include <cmath>

namespace tarnwell::test {

namespace {

constexpr double kTwoPi = 6.283185307179586;

std::int16_t Clip(double v) {
  return static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
}

// A picture level for point `point` of picture line `line`: gradients, bands
// and blocks that change from line to line.
double PictureLevel(long line, double point, std::mt19937& rng) {
  const int p = static_cast<int>(point);
  switch ((line / 7) % 4) {
    case 0: return std::fmod(point * 0.37 + static_cast<double>(line) * 11.0, 256.0);
    case 1: return ((p / 250 + line) % 2) ? 240.0 : 15.0;
    case 2: return 128.0 + 110.0 * std::sin(point * 0.01 + static_cast<double>(line) * 0.3);
    default: return static_cast<double>(std::uniform_int_distribution<int>(0, 255)(rng));
  }
}

void Silence(int samples, std::vector<std::int16_t>& out) { out.insert(out.end(), samples, 0); }

// Lines of 4000 points at the given rate: phasing lines (white pulse at the
// start of a black line) or picture lines (black sync bar, short white tail,
// picture). `startPoint` shifts where the line begins in the recording.
void Lines(FmOscillator& osc, int lines, bool phasing, double samplesPerLine, double syncMs, int rpm,
           double startPoint, double noise, std::mt19937& rng, std::vector<std::int16_t>& out) {
  const double pointsPerMs = 8.0 * 120 / rpm;
  const double barPoints = syncMs * pointsPerMs;
  const double tailPoints = 5 * pointsPerMs;
  const double pulsePoints = 25 * pointsPerMs;
  std::normal_distribution<double> gauss(0.0, 1.0);
  const long total = std::lround(lines * samplesPerLine);
  double held = 0;
  for (long g = 0; g < total; ++g) {
    const double position = static_cast<double>(g) / samplesPerLine;
    const long line = static_cast<long>(position);
    double point = (position - static_cast<double>(line)) * 4000 + startPoint;
    if (point >= 4000) point -= 4000;
    double level;
    if (phasing) {
      level = point < pulsePoints ? 255 : 0;
    } else if (point < barPoints) {
      level = 0;
    } else if (point < barPoints + tailPoints) {
      level = 255;
    } else {
      // Hold random content over a few samples so it reads as picture detail.
      if (g % 5 == 0) held = PictureLevel(line, point, rng);
      level = ((line / 7) % 4 == 3) ? held : PictureLevel(line, point, rng);
    }
    const std::int16_t s = osc.Next(FrequencyForLevel(level));
    out.push_back(Clip(s + noise * gauss(rng)));
  }
}

}  // namespace

double FrequencyForLevel(double level) { return 1500.0 + level * 800.0 / 255.0; }

std::int16_t FmOscillator::Next(double frequencyHz) {
  phase_ += kTwoPi * frequencyHz / kChainSampleRateHz;
  if (phase_ > kTwoPi) phase_ -= kTwoPi;
  return Clip(amplitude_ * std::sin(phase_));
}

void FmOscillator::Swing(double rateHz, int samples, std::vector<std::int16_t>& out) {
  for (int n = 0; n < samples; ++n) {
    swingPhase_ += rateHz / kChainSampleRateHz;
    if (swingPhase_ >= 1) swingPhase_ -= 1;
    out.push_back(Next(swingPhase_ < 0.5 ? 2300 : 1500));
  }
}

void FmOscillator::Tone(double frequencyHz, int samples, std::vector<std::int16_t>& out) {
  for (int n = 0; n < samples; ++n) out.push_back(Next(frequencyHz));
}

std::vector<std::int16_t> MakeFaxLikeSignal(double seconds, int rpm, double syncMs, double samplesPerLine,
                                            std::uint32_t seed) {
  std::mt19937 rng(seed);
  FmOscillator osc(9000);
  std::vector<std::int16_t> out;
  const long total = std::lround(seconds * kChainSampleRateHz);
  out.reserve(static_cast<std::size_t>(total) + 2 * static_cast<std::size_t>(samplesPerLine));
  Lines(osc, 6, true, samplesPerLine, syncMs, rpm, 1234, 300, rng, out);
  while (static_cast<long>(out.size()) < total) Lines(osc, 4, false, samplesPerLine, syncMs, rpm, 1234, 600, rng, out);
  out.resize(static_cast<std::size_t>(total));
  return out;
}

std::vector<std::int16_t> MakeVariedSignal(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const int second = static_cast<int>(kChainSampleRateHz);
  FmOscillator osc(10000);
  std::vector<std::int16_t> out;

  Silence(second, out);
  osc.Swing(300, 3 * second, out);
  Lines(osc, 10, true, 11025, 20, 120, 700, 200, rng, out);
  // Picture lines with a slow clock offset, then a sudden jump of the line start.
  Lines(osc, 30, false, 11025.7, 20, 120, 700, 800, rng, out);
  Lines(osc, 20, false, 11024.6, 20, 120, 2500, 1500, rng, out);

  // FM sweeps across 1000..2600 Hz at changing amplitude.
  for (int n = 0; n < 5 * second; ++n) {
    const double t = static_cast<double>(n) / (5 * second);
    osc.SetAmplitude(2000 + 15000 * t);
    const double f = 1800 + 800 * std::sin(kTwoPi * 1.3 * t * 5);
    out.push_back(osc.Next(f));
  }
  osc.SetAmplitude(10000);
  // Random frequency steps.
  for (int n = 0; n < 5 * second;) {
    const double f = 1000 + 1600 * uniform(rng);
    const int run = 1 + static_cast<int>(400 * uniform(rng));
    osc.Tone(f, run, out);
    n += run;
  }
  // Noise alone, loud and faint.
  for (int n = 0; n < 3 * second; ++n) {
    const double level = n < 2 * second ? 8000 : 3;
    out.push_back(Clip(level * gauss(rng)));
  }
  // Full-scale clipping of a wobbling carrier.
  osc.SetAmplitude(60000);
  for (int n = 0; n < 3 * second; ++n) out.push_back(osc.Next(1900 + 400 * std::sin(n * 0.002)));
  osc.SetAmplitude(10000);
  osc.Swing(450, 4 * second, out);
  Silence(2 * second, out);
  // A long start signal, a short picture at 10 ms sync, a swing under noise.
  osc.Swing(300, 6 * second, out);
  Lines(osc, 10, false, 11025, 10, 120, 3990, 3000, rng, out);
  for (int n = 0; n < 2 * second; ++n) out.push_back(Clip(osc.Next(1900) * 0.0003));
  osc.SetAmplitude(4000);
  std::vector<std::int16_t> swing;
  osc.Swing(450, 4 * second, swing);
  for (std::int16_t s : swing) out.push_back(Clip(s + 4000 * gauss(rng)));
  // 60 rpm style lines: the same content stretched.
  osc.SetAmplitude(10000);
  Lines(osc, 6, false, 22050, 20, 60, 100, 500, rng, out);
  Silence(second, out);
  // Whole buffers only.
  out.resize(out.size() / 2205 * 2205);
  return out;
}

}  // namespace tarnwell::test
