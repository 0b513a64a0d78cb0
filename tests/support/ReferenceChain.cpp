// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ReferenceChain.h"

#include <cmath>
#include <cstdlib>

namespace tarnwell::test {

namespace {

// Half tables (taps 0..25); the rest follows from the symmetry.
constexpr double kBandHalf[26] = {
    0.00213327445,  0.0041850072,   0.00485934842,  0.00344300781,   0.0009884646,
    0.0000261613968, 0.00274426921, 0.00876534972,  0.0143989261,    0.0145423501,
    0.00644993004,  -0.00725600282, -0.0190934176,  -0.0213746848,   -0.0124173284,
    0.000231573229, 0.00294575317,  -0.0151189339,  -0.0525762899,   -0.0925053251,
    -0.109071472,   -0.0817057646,  -0.00896833737, 0.0867552527,    0.167840174,
    0.199546485};
// The Hilbert filter is antisymmetric: these 13 values go in at even taps and come back negated on
// the far side. The odd taps, the centre tap 25 among them, are zero.
constexpr double kHilbertEven[13] = {  // taps 0, 2, .., 24
    -0.00831235503, -0.00721576583, -0.0102853949, -0.0141916824, -0.0191400206,
    -0.0254322311,  -0.0335463929,  -0.0443046879, -0.059265658,  -0.0817888932,
    -0.120653981,   -0.208151942,   -0.635259354};
constexpr double kLowHalf[26] = {
    -0.00170602092, -0.00199429702, -0.00217505552, -0.0021933453,  -0.00199133634,
    -0.00151122817, -0.000698498435, 0.000494677657, 0.00210602984, 0.0041600224,
    0.0066651159,   0.00961165249,  0.01297053,     0.016692792,    0.0207102129,
    0.0249369023,   0.0292718948,   0.0336026317,   0.0378091865,   0.0417690386,
    0.0453621611,   0.0484761654,   0.0510112353,   0.052884588,    0.0540342253,
    0.0544217687};

struct Taps {
  double band[51];
  double hilbert[51];
  double low[51];
  // Unfolds the half tables to 51 taps. Tap k is mirrored at 50 - k, so k = 25 writes the centre
  // twice with the same value. For the Hilbert taps, i = 12 sets tap 24 to -0.635 and tap 26 to
  // +0.635.
  Taps() {
    for (int k = 0; k <= 25; ++k) {
      band[k] = band[50 - k] = kBandHalf[k];
      low[k] = low[50 - k] = kLowHalf[k];
      hilbert[k] = hilbert[50 - k] = 0.0;
    }
    for (int i = 0; i < 13; ++i) {
      hilbert[2 * i] = kHilbertEven[i];
      hilbert[50 - 2 * i] = -kHilbertEven[i];
    }
  }
};

// The tables are built on the first call and shared, read-only, by later ones; C++ makes the
// initialisation of a local static safe between threads.
const Taps& TapTables() {
  static const Taps taps;
  return taps;
}

// Pushes x into a 51-entry delay line, newest at index 0, and returns the weighted sum. The shift
// runs from the top down, because the other direction would copy one value through the whole line.
double FirStep(const double* taps, double* delay, double x) {
  for (int k = 49; k >= 0; --k) delay[k + 1] = delay[k];
  delay[0] = x;
  double sum = 0.0;
  for (int k = 0; k <= 50; ++k) sum += taps[k] * delay[k];
  return sum;
}

Lamp CapturedLamp(const ReceiverState& s) { return s.CaptureLocked ? Lamp::Aqua : Lamp::Yellow; }

void FormSyncPattern(ReceiverState& s, const ReceptionSettings& settings) {
  for (int k = 0; k < 4000; ++k) s.SyncPattern[k] = s.LineBuffer[k] > settings.SyncLevelThreshold ? 255 : 0;
}

// Turns a full buffer of 4000 points into an aligned line. It first tests for a phasing line,
// then, failing that, searches for the sync position, and at the end cuts the output line from the
// previous and the current buffer. Capture state in s carries over from line to line.
void LineCompletion(ReceiverState& s, const ReceptionSettings& settings) {
  int start = 0;
  if (s.SyncEnabled) {
    FormSyncPattern(s, settings);
    int whites = 0;
    for (int k = 0; k < 4000; ++k) whites += s.SyncPattern[k] == 255;
    s.PhasingLine = 0;
    // Both levels must occur, or the scans below would not end: an all-black pattern has no 255 to
    // find, and an all-white one would go round for ever.
    if (whites != 0 && whites != 4000) {
      int p = 0;
      while (s.SyncPattern[p] != 255) ++p;
      start = p;
      bool wrapped = false;
      int white = 0;
      int black = 0;
      while (s.SyncPattern[p] == 255) {
        white = white + 1;
        p = p + 1;
        if (p == 4000) { p = 0; wrapped = true; }
      }
      while (s.SyncPattern[p] == 0) {
        black = black + 1;
        p = p + 1;
        if (p == 4000) { p = 0; wrapped = true; }
      }
      // No wrap yet means another white run follows in this buffer. It becomes the start and its
      // length is added to the white count.
      if (!wrapped) {
        start = p;
        while (s.SyncPattern[p] == 255) {
          white = white + 1;
          p = p + 1;
          if (p == 4000) { p = 0; wrapped = true; }
        }
      }
      // A phasing line is one white pulse and one black stretch that together fill about a line.
      // White at 500..699 with black elsewhere gives start 500, white 200 and black 3800, which
      // passes; a picture line with several changes usually gives a sum far from 4000.
      s.PhasingLine = (white + black > 3980 && white + black < 4020 && white > 100 && white < 400) ? 1 : 0;
    }
  }

  if (s.PhasingLine && s.SyncEnabled) {
    s.SyncPos = start;
    s.Panel2 = Lamp::Aqua;
    if (s.CaptureCount == 1) {
      s.CaptureActive = 1;
      s.PrevSyncPos = s.SyncPos;
      s.Panel3 = CapturedLamp(s);
      s.CaptureCount = 2;
    } else if (s.CaptureCount <= 5) {
      s.CaptureCount = s.CaptureCount + 1;
    } else {
      // A running mean that halves the weight of older shifts. From 0, a shift of 4 points gives 2
      // and a red lamp; no shift on the next line gives 1, which is tolerated.
      s.AvgDrift = (s.SyncPos - s.PrevSyncPos + s.AvgDrift) * 0.5;
      const int d = static_cast<int>(std::trunc(s.AvgDrift));
      if (std::abs(d) >= 2) s.Panel3 = Lamp::Red;
      else s.Panel3 = CapturedLamp(s);
      s.PrevSyncPos = s.SyncPos;
    }
    s.LostCount = 0;
  }

  if (s.SyncEnabled && !s.PhasingLine) {
    FormSyncPattern(s, settings);
    s.MinWindowLevel = 255;
    s.SyncPos = 0;
    const int window = s.SyncWindow < 1 ? 1 : s.SyncWindow;
    int from = 0;
    int to = 3999;
    // While capture is active the search stays near the last position. The bounds may leave
    // 0..3999, so the index is wrapped below: with a previous position of 10 and a range of 50, c
    // starts at -40, which is point 3960.
    if (s.CaptureActive) {
      from = s.PrevSyncPos - settings.SyncCaptureRange;
      to = s.PrevSyncPos + window - 1;
    }
    for (int c = from; c <= to; ++c) {
      const int i = ((c % 4000) + 4000) % 4000;
      int sum = 0;
      for (int k = 0; k < window; ++k) sum += s.SyncPattern[(i + k) % 4000];
      const int m = sum / window;
      // Looks for the darkest window, and the strict comparison keeps the first of equals. A
      // candidate also needs a bright tail in the 8 points after it, so a window in the middle of
      // a wide black area is passed over. If none qualifies, the level stays 255 and the position
      // 0.
      if (m < s.MinWindowLevel) {
        int tail = 0;
        for (int k = 0; k < 8; ++k) tail += s.SyncPattern[(i + window + k) % 4000];
        const int t = tail / 8;
        if (t > s.SyncTailLevel) {
          s.MinWindowLevel = m;
          s.SyncPos = i;
        }
      }
    }
    s.SyncFound = s.MinWindowLevel < settings.SyncDetectLimit ? 1 : 0;
    // The search runs up to window - 1 points past the old position, which can exceed the capture
    // range, so distant hits are dropped here. Distance is taken round the line: with a range of
    // 50, positions 3990 and 10 differ by 3980, which is above 3950 and accepted.
    if (s.CaptureActive) {
      const int d = std::abs(s.SyncPos - s.PrevSyncPos);
      if (d > settings.SyncCaptureRange && d < 4000 - settings.SyncCaptureRange) s.SyncFound = 0;
    }
    if (s.SyncFound) {
      if (s.CaptureCount == 1) {
        s.CaptureActive = 1;
        s.PrevSyncPos = s.SyncPos;
        s.Panel3 = CapturedLamp(s);
        s.CaptureCount = 2;
      } else if (s.CaptureCount < settings.LockCount) {
        s.CaptureCount = s.CaptureCount + 1;
        s.Panel3 = CapturedLamp(s);
      } else {
        s.AvgDrift = (s.SyncPos - s.PrevSyncPos + s.AvgDrift) * 0.5;
        const int d = static_cast<int>(std::trunc(s.AvgDrift));
        if (std::abs(d) >= 2) {
          s.Panel3 = Lamp::Red;
        } else {
          s.Panel3 = Lamp::Aqua;
          s.CaptureLocked = 1;
        }
      }
      s.LostCount = 0;
      s.Panel2 = Lamp::Lime;
    } else {
      // A missed sync reuses the last position so the picture stays aligned. Capture is held until
      // LostCount reaches the limit, FullLockReleaseCount when locked and LockCount when not; each
      // miss also restarts the count of found lines.
      s.SyncPos = s.PrevSyncPos;
      if (s.LostCount >= settings.FullLockReleaseCount && s.CaptureLocked) {
        s.CaptureActive = 0;
        s.CaptureLocked = 0;
        s.Panel3 = Lamp::Black;
      } else if (s.LostCount >= settings.LockCount && !s.CaptureLocked) {
        s.CaptureActive = 0;
        s.Panel3 = Lamp::Black;
      } else {
        s.CaptureActive = 1;
        s.LostCount = s.LostCount + 1;
        s.Panel3 = CapturedLamp(s);
      }
      s.Panel2 = Lamp::Black;
      s.CaptureCount = 0;
    }
  }

  // The output line spans two buffers: the first 4000 - S points come from the previous rotated
  // buffer, the last S from the start of this one. With S = 1000 that is 3000 old and 1000 new
  // points. The rotated copy must be made before LineBuffer is overwritten, and S must lie in
  // 0..3999.
  const int S = s.SyncPos;
  std::uint8_t rotated[4000];
  for (int k = 0; k < 4000; ++k) rotated[k] = s.LineBuffer[(k + S) % 4000];
  for (int k = 0; k <= 3999 - S; ++k) s.LineBuffer[k] = s.PrevRotated[k];
  for (int k = 4000 - S; k <= 3999; ++k) s.LineBuffer[k] = rotated[k];
  for (int k = 0; k < 4000; ++k) s.PrevRotated[k] = rotated[k];
  s.PrevSyncPos = S;
  s.BuffersInLine = 0;
}

}  // namespace

// Each resonator has a pole pair at its tone, with radius r = exp(-pi * 10 / 22050), about 0.9986,
// just inside the unit circle and so stable. The a2 term is stored negative because DetectTones
// adds it. The envelope coefficients give a gain of about 1 for a steady input.
void ReferenceChain::SetupTones(ReceiverState& s) {
  const double pi = std::acos(-1.0);
  const double T = 1.0 / 22050;
  const double freq[2] = {300, 450};
  for (int j = 0; j < 2; ++j) {
    const double w = 2 * pi * freq[j] * T;
    const double r = std::exp(-pi * 10 * T);
    s.Resonator[j].a1 = 2 * r * std::cos(w);
    s.Resonator[j].a2 = -(r * r);
    s.Resonator[j].b0 = 0.1 * std::sin(w);
    s.Resonator[j].y1 = s.Resonator[j].y2 = 0;
    s.Envelope.w1[j] = s.Envelope.w2[j] = 0;
  }
  s.Envelope.A1 = 1.95970703;
  s.Envelope.A2 = -0.96050292;
  s.Envelope.B0 = 0.00019897;
  s.Envelope.B1 = 0.00039794;
  s.Envelope.B2 = 0.00019897;
}

void ReferenceChain::Demodulate(ReceiverState& s) {
  const Taps& taps = TapTables();
  const double twoPi = 2 * std::acos(-1.0);
  for (int n = 0; n < 2205; ++n) s.Work[n] = FirStep(taps.band, s.BandPassDelay, s.Work[n]);
  // The spectrum copy is taken now because the next loop replaces the samples in Work with phases.
  for (int n = 0; n < 2205; ++n) s.SpectrumInput[n] = s.Work[n];
  for (int n = 0; n < 2205; ++n) {
    const double Q = FirStep(taps.hilbert, s.HilbertDelay, s.Work[n]);
    // The centre of the same delay line is the input delayed by 25 samples, which matches the
    // delay of the Hilbert filter. It must be read after FirStep has shifted the line.
    const double I = s.HilbertDelay[25];
    const double p = (I == 0 || Q == 0) ? 0.0 : std::atan2(I, Q);
    // Work[n - 1] already holds a phase; the first sample takes the one saved from the previous
    // buffer, so buffers join without a jump.
    const double previous = n == 0 ? s.LastPhase : s.Work[n - 1];
    s.Work[n] = p;
    double step = previous - p;
    if (step < 0) step = step + twoPi;
    if (n == 2204) s.LastPhase = p;
    // The phase step is 2 * pi * f / 22050. 1500 Hz gives about 0.4274 and so -128, 1900 Hz about
    // 0.5414 and so roughly -2. AssembleLine adds the 128 back.
    s.DemodBuffer[n] = (step - 0.42744) * 1102.25 - 128;
  }
  for (int n = 0; n < 2205; ++n) s.DemodBuffer[n] = FirStep(taps.low, s.LowPassDelay, s.DemodBuffer[n]);
}

void ReferenceChain::DetectTones(ReceiverState& s, int toneDetectTime, ToneActions& actions) {
  s.TonePeak[0] = s.TonePeak[1] = 0;
  EnvelopeLowPass& e = s.Envelope;
  for (int j = 0; j < 2; ++j) {
    ToneResonator& r = s.Resonator[j];
    for (int n = 0; n < 2205; ++n) {
      // Hard limiting keeps just the sign, so the resonators respond to the tone's frequency and
      // not to the picture's contrast.
      const double x = s.DemodBuffer[n] < 0 ? -10000.0 : 10000.0;
      const double y = r.b0 * x + r.a1 * r.y1 + r.a2 * r.y2;
      r.y2 = r.y1;
      r.y1 = y;
      const double energy = y * y * 0.001;
      const double w = energy + e.A1 * e.w1[j] + e.A2 * e.w2[j];
      const double out = e.B0 * w + e.B1 * e.w1[j] + e.B2 * e.w2[j];
      e.w2[j] = e.w1[j];
      e.w1[j] = w;
      if (out > s.TonePeak[j]) s.TonePeak[j] = out;
    }
  }
  // One buffer at or below the threshold clears the count. With toneDetectTime 3, four buffers
  // above it raise the count to 4 and the fifth acts; the action repeats on later buffers while
  // its conditions hold. The lamp goes dark when the other tone's count is zero too.
  if (s.TonePeak[0] <= 1e7) {
    s.StartToneCount = 0;
    if (s.StopToneCount == 0) s.Panel8 = Lamp::Black;
  } else if (s.StartToneCount <= toneDetectTime) {
    s.StartToneCount = s.StartToneCount + 1;
  } else {
    s.Panel8 = Lamp::Red;
    if (!s.Sweeping && s.AutoControlArmed) actions.StartAction();
  }
  if (s.TonePeak[1] <= 1e7) {
    s.StopToneCount = 0;
    if (s.StartToneCount == 0) s.Panel8 = Lamp::Black;
  } else if (s.StopToneCount <= toneDetectTime) {
    s.StopToneCount = s.StopToneCount + 1;
  } else {
    s.Panel8 = Lamp::Yellow;
    if (s.Sweeping && s.AutoControlArmed && s.SweepColumn != 0) actions.StopAction();
  }
}

bool ReferenceChain::AssembleLine(ReceiverState& s, const ReceptionSettings& settings) {
  for (int n = 0; n < 2205; ++n) {
    // Shrinks 2205 values to 800 in place. Several n share a k and the last one stays: n = 0, 1, 2
    // all write slot 0, n = 3 writes slot 1. As k is at most n, no unread value is overwritten.
    const int k = n * 800 / 2205;
    s.DemodBuffer[k] = s.DemodBuffer[n];
  }
  // A divider of 1 takes 800 points from each of 5 buffers; 2 averages pairs to 400 points from
  // each of 10. Both fill 4000.
  const int div = s.RpmDivider;
  for (int i = 0; i < 800 / div; ++i) {
    const double v = div == 1 ? s.DemodBuffer[i] : (s.DemodBuffer[2 * i] + s.DemodBuffer[2 * i + 1]) * 0.5;
    int b = static_cast<int>(std::trunc(v + 128));
    if (b < 0) b = 0;
    if (b > 255) b = 255;
    s.LineBuffer[s.BuffersInLine * (800 / div) + i] = static_cast<std::uint8_t>(b);
  }
  s.BuffersInLine = s.BuffersInLine + 1;
  if (s.BuffersInLine != 5 * div) return false;
  LineCompletion(s, settings);
  return true;
}

// The order matters: DetectTones needs all 2205 demodulated values, and AssembleLine then
// overwrites the front of that buffer.
bool ReferenceChain::ProcessBuffer(ReceiverState& s, const ReceptionSettings& settings,
                                   const std::int16_t* samples, ToneActions& actions) {
  for (int n = 0; n < 2205; ++n) s.Work[n] = static_cast<double>(samples[n]);
  Demodulate(s);
  DetectTones(s, settings.ToneDetectTime, actions);
  return AssembleLine(s, settings);
}

}  // namespace tarnwell::test
