#include "reception/Demodulator.h"

#include <cmath>
#include <cstring>

namespace tarnwell {

// Band-pass, -6 dB at about 800 Hz and 3000 Hz; symmetric.
const double kBandPassTaps[kFilterTaps] = {
    0.00213327445,   0.0041850072,    0.00485934842,   0.00344300781,   0.0009884646,
    0.0000261613968, 0.00274426921,   0.00876534972,   0.0143989261,    0.0145423501,
    0.00644993004,   -0.00725600282,  -0.0190934176,   -0.0213746848,   -0.0124173284,
    0.000231573229,  0.00294575317,   -0.0151189339,   -0.0525762899,   -0.0925053251,
    -0.109071472,    -0.0817057646,   -0.00896833737,  0.0867552527,    0.167840174,
    0.199546485,
    0.167840174,     0.0867552527,    -0.00896833737,  -0.0817057646,   -0.109071472,
    -0.0925053251,   -0.0525762899,   -0.0151189339,   0.00294575317,   0.000231573229,
    -0.0124173284,   -0.0213746848,   -0.0190934176,   -0.00725600282,  0.00644993004,
    0.0145423501,    0.0143989261,    0.00876534972,   0.00274426921,   0.0000261613968,
    0.0009884646,    0.00344300781,   0.00485934842,   0.0041850072,    0.00213327445,
};

// Hilbert transformer; antisymmetric, every tap at an even distance from the
// centre (odd k) is zero.
const double kHilbertTaps[kFilterTaps] = {
    -0.00831235503, 0, -0.00721576583, 0, -0.0102853949, 0, -0.0141916824, 0,
    -0.0191400206,  0, -0.0254322311,  0, -0.0335463929, 0, -0.0443046879, 0,
    -0.059265658,   0, -0.0817888932,  0, -0.120653981,  0, -0.208151942,  0,
    -0.635259354,   0,
    0.635259354,    0, 0.208151942,    0, 0.120653981,   0, 0.0817888932,  0,
    0.059265658,    0, 0.0443046879,   0, 0.0335463929,  0, 0.0254322311,  0,
    0.0191400206,   0, 0.0141916824,   0, 0.0102853949,  0, 0.00721576583, 0,
    0.00831235503,
};

// Low-pass, -6 dB at about 595 Hz, DC gain 1.01502; symmetric.
const double kLowPassTaps[kFilterTaps] = {
    -0.00170602092, -0.00199429702, -0.00217505552, -0.0021933453,  -0.00199133634,
    -0.00151122817, -0.000698498435, 0.000494677657, 0.00210602984, 0.0041600224,
    0.0066651159,   0.00961165249,  0.01297053,     0.016692792,    0.0207102129,
    0.0249369023,   0.0292718948,   0.0336026317,   0.0378091865,   0.0417690386,
    0.0453621611,   0.0484761654,   0.0510112353,   0.052884588,    0.0540342253,
    0.0544217687,
    0.0540342253,   0.052884588,    0.0510112353,   0.0484761654,   0.0453621611,
    0.0417690386,   0.0378091865,   0.0336026317,   0.0292718948,   0.0249369023,
    0.0207102129,   0.016692792,    0.01297053,     0.00961165249,  0.0066651159,
    0.0041600224,   0.00210602984,  0.000494677657, -0.000698498435, -0.00151122817,
    -0.00199133634, -0.0021933453,  -0.00217505552, -0.00199429702, -0.00170602092,
};

namespace {

constexpr double kTwoPi = 6.283185307179586;  // 2π rounded to double
constexpr int kHistory = kFilterTaps - 1;     // inputs a step needs from before the buffer
constexpr int kSpan = kHistory + kBufferSamples;

typedef double Vec2 __attribute__((vector_size(16)));
constexpr int kBlock = 16;  // outputs computed side by side
constexpr int kLanes = kBlock / 2;

// out[n] = sum of taps[k] * x[n - k] over k = 0, kStep, 2 kStep, .., 50, added
// in that order, for n = 0 .. 2204; x[-50 .. -1] hold the earlier inputs.
// Several outputs run side by side, each with its own sum in tap order, so the
// result is the same as one output at a time. With kStep 2 the odd taps, which
// must be zero, are left out: adding a zero product changes nothing but the
// sign of a zero sum.
template <int kStep>
void Convolve(const double* taps, const double* x, double* out) {
  int n = 0;
  for (; n + kBlock <= kBufferSamples; n += kBlock) {
    Vec2 acc[kLanes] = {};
    for (int k = 0; k < kFilterTaps; k += kStep) {
      const double t = taps[k];
      const Vec2 tap = {t, t};
      const double* src = x + n - k;
      for (int v = 0; v < kLanes; ++v) {
        Vec2 d;
        std::memcpy(&d, src + 2 * v, sizeof d);
        acc[v] += tap * d;
      }
    }
    std::memcpy(out + n, acc, sizeof acc);
  }
  for (; n < kBufferSamples; ++n) {
    double sum = 0.0;
    for (int k = 0; k < kFilterTaps; k += kStep) sum += taps[k] * x[n - k];
    out[n] = sum;
  }
}

// Delay line (index 0 newest) into the history in front of a linear buffer.
void LoadHistory(const double* delay, double* linear) {
  for (int i = 0; i < kHistory; ++i) linear[kHistory - 1 - i] = delay[i];
}

// The delay line as the shifting filter leaves it after the last input.
void StoreHistory(const double* linear, double* delay) {
  const double* last = linear + kSpan - 1;
  for (int k = 0; k < kFilterTaps; ++k) delay[k] = last[-k];
}

}  // namespace

void Demodulator::Process(ReceiverState& s) {
  // Linear copies of the three delay lines followed by this buffer's inputs;
  // on the stack, so a pass allocates nothing.
  double bandIn[kSpan];
  double hilbertIn[kSpan];
  double lowIn[kSpan];
  double quadrature[kBufferSamples];

  LoadHistory(s.BandPassDelay, bandIn);
  std::memcpy(bandIn + kHistory, s.Work, sizeof s.Work);
  LoadHistory(s.HilbertDelay, hilbertIn);
  Convolve<1>(kBandPassTaps, bandIn + kHistory, hilbertIn + kHistory);
  std::memcpy(s.Work, hilbertIn + kHistory, sizeof s.Work);
  std::memcpy(s.SpectrumInput, hilbertIn + kHistory, sizeof s.SpectrumInput);

  Convolve<2>(kHilbertTaps, hilbertIn + kHistory, quadrature);

  LoadHistory(s.LowPassDelay, lowIn);
  double previous = s.LastPhase;
  for (int n = 0; n < kBufferSamples; ++n) {
    // The in-phase sample is the one at the Hilbert filter's centre tap, so I
    // and Q belong to the same instant.
    const double i = hilbertIn[kHistory + n - 25];
    const double q = quadrature[n];
    const double phase = (i == 0.0 || q == 0.0) ? 0.0 : std::atan2(i, q);
    s.Work[n] = phase;
    double step = previous - phase;
    if (step < 0) step = step + kTwoPi;
    previous = phase;
    lowIn[kHistory + n] = (step - 0.42744) * 1102.25 - 128;
  }
  s.LastPhase = previous;

  Convolve<1>(kLowPassTaps, lowIn + kHistory, s.DemodBuffer);

  StoreHistory(bandIn, s.BandPassDelay);
  StoreHistory(hilbertIn, s.HilbertDelay);
  StoreHistory(lowIn, s.LowPassDelay);
}

}  // namespace tarnwell
