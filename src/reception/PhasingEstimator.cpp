// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/PhasingEstimator.h"

#include <algorithm>
#include <cmath>

#include "reception/RobustFrontEnd.h"

namespace tarnwell {

namespace {

constexpr double kRate = RobustFrontEnd::kRateHz;
constexpr float kMid = 0.0f;          // mid-grey, about 1900 Hz
constexpr float kHysteresis = 25.0f;  // an edge must go this far past mid-grey
constexpr double kClickSeconds = 0.003;
constexpr double kPulseMinSeconds = 0.004;
constexpr double kPulseMaxSeconds = 0.130;
constexpr double kEdgeSeconds = 0.005;       // left out of the level means (a quarter of a short pulse at most)
constexpr double kBlackBeforeSeconds = 0.060;
constexpr double kDarkLevel = -60.0;         // a phasing line's black is darker than this
constexpr double kBrightLevel = 60.0;        // and its pulse brighter
constexpr double kSearchSeconds = 16.0;      // how far back a new run is looked for
constexpr double kJitter = 15.0;             // a pulse centre may move this much (2 ms) under fading
constexpr int kSpeeds[] = {240, 120, 90, 60};
// Share of a line that must be black before each pulse of a run, and of the
// lines between its first and last pulse that must have one.
constexpr double kDarkShare = 0.7;
constexpr double kMinFill = 0.6;
constexpr double kDarkShareInRun = 0.4;

}  // namespace

double PhasingEstimator::NominalPeriod(int linesPerMinute) { return kRate * 60.0 / linesPerMinute; }

void PhasingEstimator::Reset() {
  white_ = false;
  crossUp_ = crossDown_ = rise_ = lastFall_ = 0.0;
  previous_ = 0.0f;
  recentCount_ = recentNext_ = 0;
  members_ = count_ = 0;
  fitted_ = false;
  lpm_ = 120;
  nominal_ = period_ = NominalPeriod(120);
  periodError_ = 0.0;
  periodUncertainty_ = 0.0;
  intercept_ = 0.0;
  lastIndex_ = 0;
  lastSeen_ = -1e18;
  residualRms_ = 0.0;
  blackLevel_ = -130.0;
  whiteLevel_ = 125.0;
}

void PhasingEstimator::EndRun() {
  members_ = count_ = 0;
  fitted_ = false;
  lastSeen_ = -1e18;
  for (Pulse& p : recent_) p.InRun = true;  // nothing heard so far may start the next run
}

void PhasingEstimator::Process(const SampleRing& levels, std::int64_t first) {
  const std::int64_t end = levels.End();
  for (std::int64_t n = first; n < end; ++n) {
    const float v = levels.At(n);
    // Where the level passed mid-grey, to a fraction of a sample.
    if ((previous_ < kMid) != (v < kMid)) {
      const double t = static_cast<double>(n - 1) + (kMid - previous_) / (v - previous_);
      if (v >= kMid) {
        crossUp_ = t;
      } else {
        crossDown_ = t;
      }
    }
    previous_ = v;
    if (!white_ && v > kMid + kHysteresis) {
      white_ = true;
      rise_ = crossUp_;
    } else if (white_ && v < kMid - kHysteresis) {
      white_ = false;
      const double width = crossDown_ - rise_;
      // A click of noise inside black does not end the black part.
      if (width < kClickSeconds * kRate) continue;
      if (width >= kPulseMinSeconds * kRate && width <= kPulseMaxSeconds * kRate) Found(levels, rise_, crossDown_);
      lastFall_ = crossDown_;
    }
  }
}

void PhasingEstimator::Found(const SampleRing& levels, double rise, double fall) {
  const double edge = std::min(kEdgeSeconds * kRate, 0.25 * (fall - rise));
  const auto whiteFirst = static_cast<std::int64_t>(std::ceil(rise + edge));
  const auto whiteLast = static_cast<std::int64_t>(std::floor(fall - edge));
  const auto blackFirst = static_cast<std::int64_t>(rise - kBlackBeforeSeconds * kRate);
  const auto blackLast = static_cast<std::int64_t>(rise - edge);
  if (whiteLast <= whiteFirst || !levels.Holds(blackFirst, whiteLast)) return;
  Pulse pulse;
  pulse.White = levels.Mean(whiteFirst, whiteLast);
  pulse.Black = levels.Mean(blackFirst, blackLast);
  if (pulse.White < kBrightLevel || pulse.Black > kDarkLevel) return;
  pulse.Centre = 0.5 * (rise + fall);
  pulse.DarkRun = rise - lastFall_;

  // The run under way closes after a long silence.
  if (fitted_ && members_ > 0 && pulse.Centre - lastSeen_ > (kMaxGapLines + 0.5) * period_) {
    for (int i = 0; i < members_; ++i) outlier_[i] = true;
    members_ = 0;
  }
  if (members_ > 0 && Extend(pulse)) return;
  recent_[recentNext_] = pulse;
  recentNext_ = (recentNext_ + 1) % kRecent;
  recentCount_ = std::min(recentCount_ + 1, kRecent);
  SearchRun();
}

bool PhasingEstimator::Extend(const Pulse& pulse) {
  const double expected = LastCentre();
  const int gap = static_cast<int>(std::lround((pulse.Centre - expected) / period_));
  if (gap < 1 || gap > kMaxGapLines) return false;
  // Fading may break the black; a picture's dark parts are shorter still.
  if (pulse.DarkRun < kDarkShareInRun * period_) return false;
  const int index = lastIndex_ + gap;
  const double residual = pulse.Centre - (intercept_ + period_ * index);
  const double tolerance = std::max(4.0 * residualRms_, 0.004 * period_) + 2.0;
  if (std::fabs(residual) > tolerance) return false;
  if (members_ == kMembers) {
    // The oldest member makes room.
    for (int i = 1; i < kMembers; ++i) {
      index_[i - 1] = index_[i];
      centre_[i - 1] = centre_[i];
      blackOf_[i - 1] = blackOf_[i];
      whiteOf_[i - 1] = whiteOf_[i];
      outlier_[i - 1] = outlier_[i];
    }
    --members_;
  }
  index_[members_] = index;
  centre_[members_] = pulse.Centre;
  blackOf_[members_] = pulse.Black;
  whiteOf_[members_] = pulse.White;
  outlier_[members_] = false;
  ++members_;
  lastSeen_ = pulse.Centre;
  if (Fit()) ++version_;
  return true;
}

void PhasingEstimator::SearchRun() {
  // The newest pulse and those before it that sit a whole number of lines
  // away, for each drum speed; the speed that explains most pulses, with
  // most of its lines filled, wins (a run at 120 lpm also fits 60 lpm with
  // every other pulse, and 240 lpm with every other line empty).
  if (members_ > 0) return;  // an open run is only replaced after it closes
  const Pulse& newest = recent_[(recentNext_ + kRecent - 1) % kRecent];
  double bestScore = 0.0;
  int bestCount = 0;
  int bestSpeed = 0;
  int bestIndex[kRecent];
  int bestSlot[kRecent];
  for (int speed : kSpeeds) {
    const double nominal = NominalPeriod(speed);
    int index[kRecent];
    int slot[kRecent];
    int count = 0;
    int lastIndexSeen = -1;
    int maxIndex = 0;
    for (int age = 0; age < recentCount_; ++age) {
      const int s = (recentNext_ + kRecent - 1 - age) % kRecent;
      const Pulse& p = recent_[s];
      if (p.InRun) continue;
      const double delta = newest.Centre - p.Centre;
      if (delta > kSearchSeconds * kRate) break;
      const int k = static_cast<int>(std::lround(delta / nominal));
      if (std::fabs(delta - k * nominal) > kMaxPpm * 1e-6 * 1.1 * delta + kJitter) continue;
      if (k == lastIndexSeen) continue;  // one pulse per line
      // A phasing line is black but for its pulse: gaps between dark parts
      // of a picture come after shorter black.
      if (p.DarkRun < kDarkShare * nominal) continue;
      lastIndexSeen = k;
      index[count] = -k;
      slot[count] = s;
      ++count;
      maxIndex = std::max(maxIndex, k);
    }
    const double fill = static_cast<double>(count) / (maxIndex + 1);
    const double score = count * fill;
    if (count >= kMinPulses && fill >= kMinFill && score > bestScore) {
      bestScore = score;
      bestCount = count;
      bestSpeed = speed;
      std::copy(index, index + count, bestIndex);
      std::copy(slot, slot + count, bestSlot);
    }
  }
  if (bestSpeed == 0) return;

  // Try it as the new run; the old one stays if this one does not fit.
  const int savedLpm = lpm_;
  const double savedNominal = nominal_;
  lpm_ = bestSpeed;
  nominal_ = NominalPeriod(bestSpeed);
  members_ = 0;
  for (int i = bestCount - 1; i >= 0; --i) {  // oldest first
    const Pulse& p = recent_[bestSlot[i]];
    index_[members_] = bestIndex[i] - bestIndex[bestCount - 1];
    centre_[members_] = p.Centre;
    blackOf_[members_] = p.Black;
    whiteOf_[members_] = p.White;
    outlier_[members_] = false;
    ++members_;
  }
  const bool wasFitted = fitted_;
  const double saved[] = {period_, intercept_, periodError_, residualRms_, blackLevel_, whiteLevel_};
  const int savedLast = lastIndex_;
  if (!Fit()) {
    lpm_ = savedLpm;
    nominal_ = savedNominal;
    members_ = 0;
    fitted_ = wasFitted;
    period_ = saved[0];
    intercept_ = saved[1];
    periodError_ = saved[2];
    residualRms_ = saved[3];
    blackLevel_ = saved[4];
    whiteLevel_ = saved[5];
    lastIndex_ = savedLast;
    return;
  }
  for (int i = 0; i < bestCount; ++i) recent_[bestSlot[i]].InRun = true;
  lastSeen_ = newest.Centre;
  ++runNumber_;
  ++version_;
}

bool PhasingEstimator::Fit() {
  for (int i = 0; i < members_; ++i) outlier_[i] = false;
  double period = 0, intercept = 0, rms = 0, spread = 0;
  int used = 0;
  for (int pass = 0; pass < 3; ++pass) {
    double sk = 0, sc = 0, skk = 0, skc = 0;
    used = 0;
    const double c0 = centre_[0];
    for (int i = 0; i < members_; ++i) {
      if (outlier_[i]) continue;
      const double k = index_[i];
      const double c = centre_[i] - c0;
      sk += k;
      sc += c;
      skk += k * k;
      skc += k * c;
      ++used;
    }
    if (used < 2) return false;
    const double n = used;
    const double denominator = n * skk - sk * sk;
    if (denominator <= 0) return false;
    period = (n * skc - sk * sc) / denominator;
    intercept = c0 + (sc - period * sk) / n;
    spread = skk - sk * sk / n;
    // Residuals; the median absolute one measures the scatter without the outliers.
    double absolute[kMembers];
    int m = 0;
    double squares = 0;
    for (int i = 0; i < members_; ++i) {
      const double r = centre_[i] - (intercept + period * index_[i]);
      if (!outlier_[i]) {
        absolute[m++] = std::fabs(r);
        squares += r * r;
      }
    }
    rms = std::sqrt(squares / used);
    std::nth_element(absolute, absolute + m / 2, absolute + m);
    const double sigma = std::max(1.4826 * absolute[m / 2], 1.0);
    bool changed = false;
    for (int i = 0; i < members_; ++i) {
      const double r = centre_[i] - (intercept + period * index_[i]);
      const bool out = std::fabs(r) > 3.5 * sigma + 2.0;
      changed = changed || out != outlier_[i];
      outlier_[i] = out;
    }
    if (!changed) break;
  }
  // Believed only with enough pulses, a drum speed within reach and a
  // scatter a fading path can cause.
  if (used < kMinPulses) return false;
  if (std::fabs(period / nominal_ - 1.0) > kMaxPpm * 1e-6) return false;
  if (rms > 0.006 * nominal_) return false;
  period_ = period;
  intercept_ = intercept;
  residualRms_ = rms;
  periodError_ = std::max(rms, 0.5) / std::sqrt(std::max(spread, 1.0));
  // Twice the standard error, on a scatter of at least a tenth of a sample;
  // but a fading path moves neighbouring pulse centres alike, which the
  // scatter does not show: at most as much as the scatter at both ends of
  // the run pulling the other way, and half as much again.
  const double span = std::max(1, index_[members_ - 1] - index_[0]);
  periodUncertainty_ =
      std::max(2.0 * std::max(rms, 0.1) / std::sqrt(std::max(spread, 1.0)), 3.0 * std::sqrt(3.0) * rms / span);
  lastIndex_ = index_[members_ - 1];
  count_ = used;
  double black = 0, white = 0;
  for (int i = 0; i < members_; ++i) {
    if (outlier_[i]) continue;
    black += blackOf_[i];
    white += whiteOf_[i];
  }
  blackLevel_ = black / used;
  whiteLevel_ = white / used;
  fitted_ = true;
  return true;
}

}  // namespace tarnwell
