// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/PhasingEstimator.h"

#include <cmath>

namespace tarnwell {

namespace {

constexpr double kRate = 22050.0;
constexpr float kMid = 0.0f;         // mid-grey, about 1900 Hz
constexpr float kHysteresis = 25.0f; // an edge must go this far past mid-grey
constexpr double kClickSeconds = 0.003;
constexpr double kPulseMinSeconds = 0.010;
constexpr double kPulseMaxSeconds = 0.080;
constexpr double kEdgeSeconds = 0.004;  // left out of the level means
constexpr double kDarkLevel = -60.0;    // a phasing line's black is darker than this
constexpr double kBrightLevel = 60.0;   // and its pulse brighter
constexpr double kPeriodTolerance = 0.002;

}  // namespace

void PhasingEstimator::Reset(double nominalPeriod) {
  *this = PhasingEstimator{};
  nominal_ = nominalPeriod;
  period_ = nominalPeriod;
}

void PhasingEstimator::Process(const SampleRing& ring, std::int64_t first) {
  const std::int64_t end = ring.End();
  for (std::int64_t n = first; n < end; ++n) {
    const float v = ring.At(n);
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
      const double fall = crossDown_;
      const double width = fall - rise_;
      // A click of noise inside black does not end the black part.
      if (width < kClickSeconds * kRate) continue;
      if (width >= kPulseMinSeconds * kRate && width <= kPulseMaxSeconds * kRate && rise_ - lastFall_ > 0.6 * nominal_) {
        Pulse(ring, rise_, fall);
      }
      lastFall_ = fall;
    }
  }
}

void PhasingEstimator::Pulse(const SampleRing& ring, double rise, double fall) {
  const double edge = kEdgeSeconds * kRate;
  const auto whiteFirst = static_cast<std::int64_t>(std::ceil(rise + edge));
  const auto whiteLast = static_cast<std::int64_t>(std::floor(fall - edge));
  const auto blackFirst = static_cast<std::int64_t>(rise - 0.5 * nominal_);
  const auto blackLast = static_cast<std::int64_t>(rise - 2.0 * edge);
  if (whiteLast <= whiteFirst || !ring.Holds(blackFirst, whiteLast)) return;
  const double white = ring.Mean(whiteFirst, whiteLast);
  const double black = ring.Mean(blackFirst, blackLast);
  if (white < kBrightLevel || black > kDarkLevel) return;

  const double centre = 0.5 * (rise + fall);
  int index = 0;
  bool continues = false;
  if (pulses_ > 0) {
    // The next line, or the one after when a pulse was lost in noise.
    const double gap = centre - lastCentre_;
    const double lines = std::round(gap / nominal_);
    if ((lines == 1.0 || lines == 2.0) && std::fabs(gap - lines * nominal_) < kPeriodTolerance * lines * nominal_) {
      continues = true;
      index = lastIndex_ + static_cast<int>(lines);
    }
  }
  if (!continues) {
    pulses_ = 0;
    sumK_ = sumC_ = sumKK_ = sumKC_ = 0;
    blackSum_ = whiteSum_ = 0;
    firstCentre_ = centre;
    index = 0;
  }
  blackSum_ += black;
  whiteSum_ += white;
  AddToRun(centre, index);
}

void PhasingEstimator::AddToRun(double centre, int index) {
  const double k = index;
  const double c = centre - firstCentre_;
  sumK_ += k;
  sumC_ += c;
  sumKK_ += k * k;
  sumKC_ += k * c;
  ++pulses_;
  lastCentre_ = centre;
  lastIndex_ = index;
  if (pulses_ >= kMinPulses) Refit();
}

void PhasingEstimator::Refit() {
  const double n = pulses_;
  const double denominator = n * sumKK_ - sumK_ * sumK_;
  if (denominator <= 0) return;
  const double period = (n * sumKC_ - sumK_ * sumC_) / denominator;
  // A run whose spacing is far from the drum speed is not one we can use.
  if (std::fabs(period / nominal_ - 1.0) > kPeriodTolerance) return;
  const double offset = (sumC_ - period * sumK_) / n;
  period_ = period;
  lastFitted_ = firstCentre_ + offset + period * lastIndex_;
  ++version_;
}

}  // namespace tarnwell
