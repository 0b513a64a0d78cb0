// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The angle of a complex value, fast: the robust mode takes one for every
// sample and line point, and its values sit near the positive real axis
// (frequency steps of a few hundred Hz at 22050 Hz). Within 2e-5 rad of
// std::atan2 everywhere. Any thread.

#include <cmath>

namespace tarnwell {

inline double FastAtan2(double y, double x) {
  constexpr double kPi = 3.141592653589793;
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  if (ax == 0.0 && ay == 0.0) return 0.0;
  // atan on 0..1 by a minimax polynomial, the rest by symmetry.
  const bool swap = ay > ax;
  const double t = swap ? ax / ay : ay / ax;
  const double t2 = t * t;
  double a = t * (0.99997726 + t2 * (-0.33262347 + t2 * (0.19354346 + t2 * (-0.11643287 + t2 * (0.05265332 + t2 * -0.01172120)))));
  if (swap) a = kPi / 2 - a;
  if (x < 0.0) a = kPi - a;
  return y < 0.0 ? -a : a;
}

}  // namespace tarnwell
