// SPDX-License-Identifier: GPL-3.0-or-later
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

// out[n] = sum of taps[k] * x[n - k] over k = 0, kStep, 2 kStep, .., 50, added
// in that order, for n = 0 .. 2204; x[-50 .. -1] hold the earlier inputs.
// kLanes vectors of kWidth outputs run side by side, each output with its own
// sum in tap order, so the result is the same as one output at a time. With
// kStep 2 the odd taps, which must be zero, are left out: adding a zero
// product changes nothing but the sign of a zero sum.
template <int kStep, int kWidth, int kLanes>
[[gnu::always_inline]] inline void ConvolveKernel(const double* taps, const double* x, double* out) {
  typedef double Vec __attribute__((vector_size(kWidth * sizeof(double))));
  // The same vector at any double's alignment, for loads and stores.
  typedef double Unaligned __attribute__((vector_size(kWidth * sizeof(double)), aligned(8), may_alias));
  constexpr int kBlock = kWidth * kLanes;
  int n = 0;
  for (; n + kBlock <= kBufferSamples; n += kBlock) {
    Vec acc[kLanes] = {};
    for (int k = 0; k < kFilterTaps; k += kStep) {
      Vec tap = {};
      tap += taps[k];
      const double* src = x + n - k;
      for (int v = 0; v < kLanes; ++v) {
        acc[v] += tap * *reinterpret_cast<const Unaligned*>(src + kWidth * v);
      }
    }
    for (int v = 0; v < kLanes; ++v) *reinterpret_cast<Unaligned*>(out + n + kWidth * v) = acc[v];
  }
  for (; n < kBufferSamples; ++n) {
    double sum = 0.0;
    for (int k = 0; k < kFilterTaps; k += kStep) sum += taps[k] * x[n - k];
    out[n] = sum;
  }
}

// Wider registers where the processor has them. Neither variant fuses a
// multiply with an add, so both give the same bits.
template <int kStep>
__attribute__((target("avx2"))) void ConvolveAvx2(const double* taps, const double* x, double* out) {
  ConvolveKernel<kStep, 4, 8>(taps, x, out);
}

template <int kStep>
void ConvolveBaseline(const double* taps, const double* x, double* out) {
  ConvolveKernel<kStep, 2, 8>(taps, x, out);
}

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

bool wideVectorsEnabled = true;

template <int kStep>
void Convolve(const double* taps, const double* x, double* out) {
  if (wideVectorsEnabled && HasAvx2()) {
    ConvolveAvx2<kStep>(taps, x, out);
  } else {
    ConvolveBaseline<kStep>(taps, x, out);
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

void Demodulator::UseWideVectors(bool enabled) { wideVectorsEnabled = enabled; }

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
