// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/RobustLineAssembler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tarnwell {

namespace {

constexpr int kHalfLine = kLinePoints / 2;
// Phasing white is the top of the picture scale (2300 Hz).
constexpr double kWhiteLevel = 253.0;
// How far from the phasing line start a sync bar may sit to be believed.
constexpr int kBarNearPhasing = 150;
// Points before a bar, of which some must be bright.
constexpr int kBarLead = 16;
constexpr int kBarLeadWhite = 4;
constexpr int kBarLevel = 64;
// Lines of the recent ones that must show the bar at one place.
constexpr int kBarAgreeing = 6;
constexpr int kBarSpread = 4;
constexpr int kBarDriftPerLine = 2;
constexpr int kBarMissesToRelease = 10;
// Loop gains of the bar tracking: phase and period per point of error.
constexpr double kPhaseGain = 0.15;
constexpr double kPeriodGain = 0.02;
// A bar further off than this from where it is expected is noise, not a
// correction; nor is a period beyond this share of the nominal one.
constexpr int kBarMaxError = 6;
constexpr double kMaxPeriodError = 0.002;

int Signed(int position) { return position > kHalfLine ? position - kLinePoints : position; }

int Wrap(int p) {
  p %= kLinePoints;
  return p < 0 ? p + kLinePoints : p;
}

}  // namespace

RobustLineAssembler::RobustLineAssembler() {
  // Hamming-windowed sinc, one set of taps per fraction of a sample, each
  // scaled to the standard low-pass's DC gain so both streams share one level
  // scale.
  constexpr double kPi = 3.141592653589793;
  constexpr double kStandardDcGain = 1.01502;
  constexpr int kCentre = kPictureTaps / 2;
  for (int d = 0; d < 2; ++d) {
    const double fc = kPictureCutoffHz / (d + 1) / kSampleRateHz;
    for (int p = 0; p <= kPicturePhases; ++p) {
      const double fraction = static_cast<double>(p) / kPicturePhases;
      double* taps = pictureTaps_[d][p];
      double sum = 0.0;
      for (int k = 0; k < kPictureTaps; ++k) {
        // Tap k weighs the sample k - kCentre after the point's whole sample.
        const double x = k - kCentre - fraction;
        const double ideal = x == 0.0 ? 2 * fc : std::sin(2 * kPi * fc * x) / (kPi * x);
        const double w = (x + kCentre + 1) / (kPictureTaps + 1);  // 0..1 across the span
        taps[k] = ideal * (0.54 - 0.46 * std::cos(2 * kPi * w));
        sum += taps[k];
      }
      for (int k = 0; k < kPictureTaps; ++k) taps[k] *= kStandardDcGain / sum;
    }
  }
  // Room for the longest line the period may reach at 60 rpm, and the filter.
  span_.assign(static_cast<std::size_t>(kSampleRateHz * 1.01) + 4 * kPictureTaps, 0.0);
  Reset(1);
}

void RobustLineAssembler::PushPictureLevels(const ReceiverState& s) {
  // The same step as the demodulator's, without its 595 Hz low-pass, which
  // would blur fine bars.
  double raw[kBufferSamples];
  double previous = lastPhase_;
  for (int n = 0; n < kBufferSamples; ++n) {
    const double phase = s.Work[n];
    double step = previous - phase;
    if (step < 0) step += 2 * 3.141592653589793;
    previous = phase;
    raw[n] = (step - 0.42744) * 1102.25 - 128;
  }
  lastPhase_ = previous;
  picture_.Push(raw, kBufferSamples);
}

double RobustLineAssembler::PictureLevel(double t, std::int64_t spanFirst) const {
  const double whole = std::floor(t);
  const int phase = static_cast<int>((t - whole) * kPicturePhases + 0.5);
  const double* taps = pictureTaps_[divider_ - 1][phase];
  const double* x = span_.data() + (static_cast<std::int64_t>(whole) - kPictureTaps / 2 - spanFirst);
  // Four partial sums: independent chains the processor can overlap.
  double y0 = 0.0, y1 = 0.0, y2 = 0.0, y3 = 0.0;
  int k = 0;
  for (; k + 4 <= kPictureTaps; k += 4) {
    y0 += taps[k] * x[k];
    y1 += taps[k + 1] * x[k + 1];
    y2 += taps[k + 2] * x[k + 2];
    y3 += taps[k + 3] * x[k + 3];
  }
  for (; k < kPictureTaps; ++k) y0 += taps[k] * x[k];
  return (y0 + y1) + (y2 + y3);
}

void RobustLineAssembler::Reset(std::int32_t rpmDivider) {
  divider_ = rpmDivider == 2 ? 2 : 1;
  nominal_ = static_cast<double>(kSampleRateHz) / 2.0 * divider_;
  period_ = manualPeriod_ > 0 ? manualPeriod_ * divider_ : nominal_;
  source_ = manualPeriod_ > 0 ? ClockSource::Manual : ClockSource::Nominal;
  nextStart_ = static_cast<double>(ring_.End());
  lastStart_ = -1e18;
  phasing_.Reset(nominal_);
  phasingVersion_ = phasing_.FitVersion();
  phasingRuns_ = 0;
  inRun_ = false;
  black_ = -128.0;
  scale_ = 1.0;
  barLines_ = 0;
  barMode_ = false;
  barAligned_ = false;
  barMisses_ = 0;
}

void RobustLineAssembler::SetManualClockPpm(double ppm) {
  // Kept for 120 rpm; a 60 rpm line is twice as long.
  manualPeriod_ = static_cast<double>(kSampleRateHz) / 2.0 / (1.0 + ppm * 1e-6);
  if (source_ == ClockSource::Nominal || source_ == ClockSource::Manual) {
    period_ = manualPeriod_ * divider_;
    source_ = ClockSource::Manual;
  }
}

bool RobustLineAssembler::Process(ReceiverState& s, const ReceptionSettings& settings, std::uint8_t* line) {
  if ((s.RpmDivider == 2 ? 2 : 1) != divider_) Reset(s.RpmDivider);

  const std::int64_t first = ring_.End();
  ring_.Push(s.DemodBuffer, kBufferSamples);
  PushPictureLevels(s);
  phasing_.Process(ring_, first);
  // While bars are being followed, dark parts of the picture with a white
  // gap cannot start a new phasing run; real phasing lines carry no bar and
  // release the bar mode first.
  if (phasing_.FitVersion() != phasingVersion_ && !barMode_) {
    phasingVersion_ = phasing_.FitVersion();
    FollowPhasing();
    s.Panel2 = Lamp::Aqua;
    s.Panel3 = Lamp::Aqua;
  } else if (inRun_ && static_cast<double>(ring_.End()) > phasing_.LastCentre() + 2.5 * period_) {
    inRun_ = false;  // the phasing lines are over: the picture follows on the same grid
  }

  // A grid that fell out of the ring (it cannot, but a line must never be cut
  // from samples that are gone) starts again at the newest line.
  if (nextStart_ < static_cast<double>(ring_.End() - SampleRing::kSize) + 2.0 * period_) {
    nextStart_ = static_cast<double>(ring_.End()) - period_ - 2.0;
  }
  if (static_cast<double>(ring_.End()) < nextStart_ + period_ + 2.0) return false;

  CutLine(line);
  lastStart_ = nextStart_;
  nextStart_ += period_;
  if (!inRun_) FollowSyncBar(s, settings, line);
  if (source_ == ClockSource::Nominal || source_ == ClockSource::Manual) {
    if (!barMode_) s.Panel3 = Lamp::Yellow;
  }
  return true;
}

void RobustLineAssembler::FollowPhasing() {
  period_ = phasing_.Period();
  source_ = ClockSource::Phasing;
  if (!inRun_) ++phasingRuns_;
  inRun_ = true;
  // The grid goes through the newest pulse centre; the next line is the first
  // on it that does not repeat the one already handed on.
  const double centre = phasing_.LastCentre();
  const double j = std::ceil((lastStart_ + 0.5 * period_ - centre) / period_);
  nextStart_ = centre + std::max(j, std::floor((nextStart_ - centre) / period_ + 0.5)) * period_;
  black_ = phasing_.BlackLevel();
  const double span = phasing_.WhiteLevel() - black_;
  scale_ = span > 50.0 ? kWhiteLevel / span : 1.0;
  // A new transmission: its bars, if any, are looked for afresh.
  barLines_ = 0;
  barAligned_ = false;
  barMode_ = false;
  barMisses_ = 0;
}

void RobustLineAssembler::CutLine(std::uint8_t* line) {
  const double step = period_ / kLinePoints;
  // The standard levels lag the unfiltered ones by the 25 samples of their
  // low-pass; the line's samples are copied out of the ring once.
  const double begin = nextStart_ - 25.0;
  const std::int64_t spanFirst = static_cast<std::int64_t>(std::floor(begin)) - kPictureTaps;
  const std::int64_t spanCount =
      std::min<std::int64_t>(static_cast<std::int64_t>(span_.size()), static_cast<std::int64_t>(period_) + 3 * kPictureTaps);
  for (std::int64_t n = 0; n < spanCount; ++n) span_[static_cast<std::size_t>(n)] = picture_.At(spanFirst + n);
  for (int k = 0; k < kLinePoints; ++k) {
    const double x = (PictureLevel(begin + step * k, spanFirst) - black_) * scale_;
    line[k] = !(x >= 0.0) ? 0 : x >= 255.0 ? 255 : static_cast<std::uint8_t>(static_cast<int>(x));
  }
}

bool RobustLineAssembler::DarkBefore(int position) const {
  // A bar begins where the dark begins: a window that only ends a longer dark
  // part of the picture is no bar.
  int white = 0;
  for (int k = 1; k <= kBarLead; ++k) white += pattern_[Wrap(position - k)] != 0;
  return white < kBarLeadWhite;
}

bool RobustLineAssembler::FindBar(const ReceiverState& s, const ReceptionSettings& settings,
                                  const std::uint8_t* line, int first, int count, int& position) {
  const int window = std::max(1, s.SyncWindow);
  constexpr int kTail = 8;
  // The levels here are mapped from phasing black and white, so a bar is
  // near 0; a higher divide than the standard one keeps a noisy bar whole.
  const int barLevel = std::max(settings.SyncLevelThreshold, kBarLevel);
  for (int k = 0; k < kLinePoints; ++k) pattern_[k] = line[k] > barLevel ? 255 : 0;
  long windowSum = 0;
  for (int k = 0; k < window; ++k) windowSum += pattern_[Wrap(first + k)];
  long tailSum = 0;
  for (int k = 0; k < kTail; ++k) tailSum += pattern_[Wrap(first + window + k)];
  int best = 256;
  int i = Wrap(first);
  for (int c = 0; c < count; ++c) {
    const int m = static_cast<int>(windowSum / window);
    if (m < best && tailSum / kTail > 128 && !DarkBefore(i)) {
      best = m;
      position = i;
    }
    windowSum += pattern_[Wrap(i + window)] - pattern_[i];
    tailSum += pattern_[Wrap(i + window + kTail)] - pattern_[Wrap(i + window)];
    i = i + 1 == kLinePoints ? 0 : i + 1;
  }
  return best < settings.SyncDetectLimit;
}

void RobustLineAssembler::FollowSyncBar(ReceiverState& s, const ReceptionSettings& settings,
                                        const std::uint8_t* line) {
  int position = 0;
  if (barMode_) {
    const int range = std::max(settings.SyncCaptureRange, 20);
    if (FindBar(s, settings, line, -range, 2 * range + 1, position) && std::abs(Signed(position)) <= kBarMaxError) {
      // A steady error moves the line start, a lasting one the period too.
      // A grid measured on phasing lines is better than single points of
      // noisy bars can make it: it is held. Without one, the bars move the
      // line start and measure the period.
      if (source_ != ClockSource::Phasing) {
        const double error = Signed(position) * period_ / kLinePoints;
        nextStart_ += kPhaseGain * error;
        period_ = std::clamp(period_ + kPeriodGain * error, nominal_ * (1 - kMaxPeriodError),
                             nominal_ * (1 + kMaxPeriodError));
        source_ = ClockSource::SyncBar;
      }
      barMisses_ = 0;
      s.Panel2 = Lamp::Lime;
      s.Panel3 = Lamp::Aqua;
    } else {
      s.Panel2 = Lamp::Black;
      if (++barMisses_ > kBarMissesToRelease) {
        barMode_ = false;
        barLines_ = 0;
      }
    }
    return;
  }

  const bool found = FindBar(s, settings, line, 0, kLinePoints, position);
  barFound_[barLines_ % kBarHistory] = found;
  barSeen_[barLines_ % kBarHistory] = position;
  barLine_[barLines_ % kBarHistory] = barLines_;
  ++barLines_;
  s.Panel2 = Lamp::Black;
  if (barLines_ < kBarHistory) return;
  // A bar is a bar when most recent lines show it at one place; dark parts of
  // a picture wander, or sit far from where phasing put the line start.
  // Newest lines first: the line start moves from the newest position.
  for (int age = 0; age < kBarHistory; ++age) {
    const int a = (barLines_ - 1 - age) % kBarHistory;
    if (!barFound_[a]) continue;
    int agreeing = 0;
    for (int b = 0; b < kBarHistory; ++b) {
      // A clock far off moves the bar a little from line to line.
      const int spread = kBarSpread + kBarDriftPerLine * std::abs(barLine_[b] - barLine_[a]);
      if (barFound_[b] && std::abs(Signed(Wrap(barSeen_[b] - barSeen_[a]))) <= spread) ++agreeing;
    }
    if (agreeing < kBarAgreeing) continue;
    const int where = Signed(barSeen_[a]);
    if (phasingRuns_ > 0 && std::abs(where) > kBarNearPhasing) continue;
    barMode_ = true;
    barMisses_ = 0;
    // The lines begin at the bar from now on (once per phasing run: the
    // phasing grid does not move).
    if (source_ != ClockSource::Phasing || !barAligned_) nextStart_ += where * period_ / kLinePoints;
    barAligned_ = true;
    s.Panel2 = Lamp::Lime;
    return;
  }
}

}  // namespace tarnwell
