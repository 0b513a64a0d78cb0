// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/HfChannel.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

#include "support/Gaussian.h"

namespace tarnwell::test {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRateHz = 22050.0;
using Complex = std::complex<double>;

// Separate streams for the noise and each path from one seed.
std::uint64_t Stream(std::uint64_t seed, std::uint64_t stream) {
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ull * (stream + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// In-place radix-2 FFT; `inverse` without the 1/N.
void Fft(std::vector<Complex>& a, bool inverse) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = (inverse ? 2.0 : -2.0) * kPi / static_cast<double>(len);
    const Complex step(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      Complex w(1.0, 0.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const Complex u = a[i + k];
        const Complex v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

// The analytic signal x + j H{x}: a long windowed Hilbert transformer (good
// from about 60 Hz up, so plain control tones keep their shape), applied by
// overlap-save.
std::vector<Complex> Analytic(const std::vector<double>& x) {
  constexpr int kHalf = 1024;
  constexpr int kTaps = 2 * kHalf + 1;
  constexpr std::size_t kFft = 16384;
  constexpr std::size_t kHop = kFft - (kTaps - 1);
  std::vector<Complex> filter(kFft, 0.0);
  for (int i = 0; i < kTaps; ++i) {
    const int k = i - kHalf;
    if (k % 2 == 0) continue;
    const double window = 0.42 - 0.5 * std::cos(2 * kPi * i / (kTaps - 1)) + 0.08 * std::cos(4 * kPi * i / (kTaps - 1));
    filter[static_cast<std::size_t>(i)] = 2.0 / (kPi * k) * window;
  }
  Fft(filter, false);

  const std::size_t n = x.size();
  std::vector<Complex> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = Complex(x[i], 0.0);
  // Causal output y[m] is the transform at m - kHalf.
  std::vector<Complex> block(kFft);
  for (std::size_t start = 0; start < n + kHalf; start += kHop) {
    for (std::size_t i = 0; i < kFft; ++i) {
      const long long at = static_cast<long long>(start + i) - (kTaps - 1);
      block[i] = at >= 0 && at < static_cast<long long>(n) ? x[static_cast<std::size_t>(at)] : 0.0;
    }
    Fft(block, false);
    for (std::size_t i = 0; i < kFft; ++i) block[i] *= filter[i];
    Fft(block, true);
    for (std::size_t i = kTaps - 1; i < kFft; ++i) {
      const long long m = static_cast<long long>(start + i - (kTaps - 1)) - kHalf;
      if (m >= 0 && m < static_cast<long long>(n)) {
        out[static_cast<std::size_t>(m)].imag(block[i].real() / static_cast<double>(kFft));
      }
    }
  }
  return out;
}

// Windowed-sinc interpolation of a complex series at fractional positions.
class Interpolator {
 public:
  static constexpr int kHalf = 16;
  static constexpr int kPhases = 1024;

  Interpolator() : taps_(static_cast<std::size_t>(kPhases + 1) * 2 * kHalf) {
    for (int p = 0; p <= kPhases; ++p) {
      const double fraction = static_cast<double>(p) / kPhases;
      for (int k = 0; k < 2 * kHalf; ++k) {
        const double x = k - (kHalf - 1) - fraction;
        const double sinc = x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
        const double w = 0.5 + 0.5 * std::cos(kPi * x / kHalf);
        taps_[static_cast<std::size_t>(p) * 2 * kHalf + k] = sinc * w;
      }
    }
  }

  // Series value at position t (0 outside the series).
  Complex At(const std::vector<Complex>& a, double t) const {
    const double whole = std::floor(t);
    const long long base = static_cast<long long>(whole) - (kHalf - 1);
    const int phase = static_cast<int>(std::lround((t - whole) * kPhases));
    const double* taps = taps_.data() + static_cast<std::size_t>(phase) * 2 * kHalf;
    Complex sum(0.0, 0.0);
    const long long size = static_cast<long long>(a.size());
    for (int k = 0; k < 2 * kHalf; ++k) {
      const long long i = base + k;
      if (i >= 0 && i < size) sum += taps[k] * a[static_cast<std::size_t>(i)];
    }
    return sum;
  }

 private:
  std::vector<double> taps_;
};

// Mean power of the input while something is sent: 0.1 s blocks quieter
// than a hundredth of the loudest (silence between the parts) left out.
double TransmittedPower(const std::vector<double>& x) {
  constexpr std::size_t kBlock = 2205;
  std::vector<double> blocks;
  for (std::size_t at = 0; at + kBlock <= x.size(); at += kBlock) {
    double sum = 0.0;
    for (std::size_t i = at; i < at + kBlock; ++i) sum += x[i] * x[i];
    blocks.push_back(sum / kBlock);
  }
  if (blocks.empty()) return 0.0;
  const double loudest = *std::max_element(blocks.begin(), blocks.end());
  double sum = 0.0;
  int count = 0;
  for (double p : blocks) {
    if (p > loudest * 0.01) {
      sum += p;
      ++count;
    }
  }
  return count > 0 ? sum / count : 0.0;
}

}  // namespace

HfChannelOptions ModerateChannel(double snrDb, std::uint64_t seed) {
  HfChannelOptions o;
  o.Paths = 2;
  o.DelayMs = 1.0;
  o.SpreadHz = 0.5;
  o.SnrDb = snrDb;
  o.Seed = seed;
  return o;
}

HfChannelOptions DisturbedChannel(double snrDb, std::uint64_t seed) {
  HfChannelOptions o = ModerateChannel(snrDb, seed);
  o.DelayMs = 2.0;
  o.SpreadHz = 1.0;
  return o;
}

FadingGain MakeFadingGain(std::size_t count, double spreadHz, double power, std::uint64_t seed) {
  FadingGain g;
  g.Re.resize(count);
  g.Im.resize(count);
  Gaussian random(seed);
  const double amplitude = std::sqrt(power);
  if (spreadHz <= 0.0) {
    // A path that does not fade: a fixed gain at a random phase.
    const double phase = 2 * kPi * random.Uniform();
    std::fill(g.Re.begin(), g.Re.end(), amplitude * std::cos(phase));
    std::fill(g.Im.begin(), g.Im.end(), amplitude * std::sin(phase));
    return g;
  }
  // Complex white noise through a Gaussian filter at a low rate: a Gaussian
  // power spectrum of standard deviation spread / 2 needs a Gaussian impulse
  // response of standard deviation 1 / (sqrt(2) pi spread).
  const double rateHz = std::max(100.0, 20.0 * spreadHz);
  const double sigmaSeconds = 1.0 / (std::sqrt(2.0) * kPi * spreadHz);
  const int half = static_cast<int>(std::ceil(4.0 * sigmaSeconds * rateHz));
  std::vector<double> taps(static_cast<std::size_t>(2 * half + 1));
  double energy = 0.0;
  for (int k = -half; k <= half; ++k) {
    const double t = k / rateHz;
    const double v = std::exp(-t * t / (2 * sigmaSeconds * sigmaSeconds));
    taps[static_cast<std::size_t>(k + half)] = v;
    energy += v * v;
  }
  // Unit-variance complex input (each part 1/2): unit output power, then scaled.
  const double norm = amplitude / std::sqrt(energy);
  for (double& t : taps) t *= norm;

  const double step = rateHz / kRateHz;  // slow samples per audio sample
  const std::size_t slow = static_cast<std::size_t>(std::ceil(static_cast<double>(count) * step)) + 2;
  std::vector<double> wr(slow + taps.size()), wi(slow + taps.size());
  for (std::size_t i = 0; i < wr.size(); ++i) {
    wr[i] = random.Next() * std::sqrt(0.5);
    wi[i] = random.Next() * std::sqrt(0.5);
  }
  std::vector<double> sr(slow), si(slow);
  for (std::size_t i = 0; i < slow; ++i) {
    double re = 0.0, im = 0.0;
    for (std::size_t k = 0; k < taps.size(); ++k) {
      re += taps[k] * wr[i + k];
      im += taps[k] * wi[i + k];
    }
    sr[i] = re;
    si[i] = im;
  }
  // The gain moves far slower than the slow rate: straight lines between.
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) * step;
    const auto i = static_cast<std::size_t>(t);
    const double f = t - static_cast<double>(i);
    g.Re[n] = sr[i] + (sr[i + 1] - sr[i]) * f;
    g.Im[n] = si[i] + (si[i + 1] - si[i]) * f;
  }
  return g;
}

std::vector<std::int16_t> PassHfChannel(const std::vector<std::int16_t>& input, const HfChannelOptions& options) {
  std::vector<double> x(input.begin(), input.end());
  const double power = TransmittedPower(x);
  const std::vector<Complex> a = Analytic(x);

  const double stretch = 1.0 + options.ClockPpm * 1e-6;
  const auto count = static_cast<std::size_t>(std::floor(static_cast<double>(input.size()) * stretch));
  const int paths = std::clamp(options.Paths, 0, 2);
  // Paths of equal mean power adding up to the power sent.
  FadingGain gains[2];
  for (int p = 0; p < paths; ++p) {
    gains[p] = MakeFadingGain(count, options.SpreadHz, 1.0 / paths, Stream(options.Seed, 1 + static_cast<std::uint64_t>(p)));
  }
  const double delaySamples = options.DelayMs * 1e-3 * kRateHz;
  const double scale = power > 0.0 ? options.OutputRms / std::sqrt(power) : 0.0;
  const bool noisy = std::isfinite(options.SnrDb);
  // White over the whole 11025 Hz band, so that the measuring band holds the wanted share.
  const double band = std::clamp(options.NoiseBandHz, 1.0, kRateHz / 2.0);
  const double noiseSigma =
      noisy ? options.OutputRms * std::sqrt(kRateHz / 2.0 / band / std::pow(10.0, options.SnrDb / 10.0)) : 0.0;
  Gaussian noise(Stream(options.Seed, 0));
  const Interpolator interpolate;

  std::vector<std::int16_t> out(count);
  const double turn = 2 * kPi * options.OffsetHz / kRateHz;
  for (std::size_t n = 0; n < count; ++n) {
    // The sample the transmitter sent at this moment of the receiver's clock.
    const double t = static_cast<double>(n) / stretch;
    Complex v;
    if (paths == 0) {
      v = options.ClockPpm == 0.0 ? a[n] : interpolate.At(a, t);
    } else {
      v = Complex(gains[0].Re[n], gains[0].Im[n]) * interpolate.At(a, t);
      if (paths == 2) v += Complex(gains[1].Re[n], gains[1].Im[n]) * interpolate.At(a, t - delaySamples);
    }
    if (options.OffsetHz != 0.0) {
      // The phase kept small: n * turn loses precision over long recordings.
      const double phase = std::fmod(static_cast<double>(n) * turn, 2 * kPi);
      v *= Complex(std::cos(phase), std::sin(phase));
    }
    double value = v.real() * scale;
    if (noisy) value += noiseSigma * noise.Next();
    out[n] = static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
  }
  return out;
}

}  // namespace tarnwell::test
