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
// Lines of the recent ones that must show the bar at one place.
constexpr int kBarAgreeing = 6;
constexpr int kBarSpread = 4;
constexpr int kBarDriftPerLine = 2;
constexpr int kBarMissesToRelease = 10;
// Loop gains of the bar tracking: phase and period per point of error.
constexpr double kPhaseGain = 0.3;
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
  // Hamming-windowed sinc, scaled to the standard low-pass's DC gain so both
  // streams share one level scale.
  constexpr double kPi = 3.141592653589793;
  constexpr double kStandardDcGain = 1.01502;
  for (int d = 0; d < 2; ++d) {
    const double fc = kPictureCutoffHz / (d + 1) / kSampleRateHz;
    const int centre = kPictureTaps / 2;
    double sum = 0.0;
    double* taps = pictureTaps_[d];
    for (int k = 0; k < kPictureTaps; ++k) {
      const int m = k - centre;
      const double ideal = m == 0 ? 2 * fc : std::sin(2 * kPi * fc * m) / (kPi * m);
      taps[k] = ideal * (0.54 - 0.46 * std::cos(2 * kPi * k / (kPictureTaps - 1)));
      sum += taps[k];
    }
    for (int k = 0; k < kPictureTaps; ++k) taps[k] *= kStandardDcGain / sum;
  }
  Reset(1);
}

void RobustLineAssembler::PushPictureLevels(const ReceiverState& s) {
  // The standard low-pass delays by 25 samples, this one by kPictureTaps / 2:
  // the rest of the difference is made up by where the values are stored.
  constexpr int kLead = 25 - kPictureTaps / 2;
  if (picture_.End() == 0) picture_.Skip(kLead);
  // The unfiltered levels behind the last kPictureTaps - 1 of the previous
  // buffer, on the stack so nothing is allocated.
  constexpr int kHistory = kPictureTaps - 1;
  double raw[kHistory + kBufferSamples];
  std::memcpy(raw, rawHistory_, sizeof(double) * kHistory);
  double previous = lastPhase_;
  for (int n = 0; n < kBufferSamples; ++n) {
    const double phase = s.Work[n];
    double step = previous - phase;
    if (step < 0) step += 2 * 3.141592653589793;
    previous = phase;
    raw[kHistory + n] = (step - 0.42744) * 1102.25 - 128;
  }
  double filtered[kBufferSamples];
  const double* taps = pictureTaps_[divider_ - 1];
  for (int n = 0; n < kBufferSamples; ++n) {
    const double* x = raw + n;  // oldest first
    double y = 0.0;
    for (int k = 0; k < kPictureTaps; ++k) y += taps[k] * x[k];
    filtered[n] = y;
  }
  std::memcpy(rawHistory_, raw + kBufferSamples, sizeof(double) * kHistory);
  lastPhase_ = previous;
  picture_.Push(filtered, kBufferSamples);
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
  if (phasing_.FitVersion() != phasingVersion_) {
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
  barMode_ = false;
  barMisses_ = 0;
}

void RobustLineAssembler::CutLine(std::uint8_t* line) const {
  const double step = period_ / kLinePoints;
  for (int k = 0; k < kLinePoints; ++k) {
    const double x = (picture_.Interpolate(nextStart_ + step * k) - black_) * scale_;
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
  for (int k = 0; k < kLinePoints; ++k) pattern_[k] = line[k] > settings.SyncLevelThreshold ? 255 : 0;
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
      const double error = Signed(position) * period_ / kLinePoints;
      nextStart_ += kPhaseGain * error;
      period_ = std::clamp(period_ + kPeriodGain * error, nominal_ * (1 - kMaxPeriodError),
                           nominal_ * (1 + kMaxPeriodError));
      source_ = ClockSource::SyncBar;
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
  for (int a = 0; a < kBarHistory; ++a) {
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
    // The lines begin at the bar from now on.
    nextStart_ += where * period_ / kLinePoints;
    s.Panel2 = Lamp::Lime;
    return;
  }
}

}  // namespace tarnwell
