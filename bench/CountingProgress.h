// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A progress seam for benchmarks that counts the calls a window would turn
// into event passes, so each benchmark reports how often it let events through.

#include "picture/Progress.h"

namespace tarnwell {

class CountingProgress : public SilentProgress {
 public:
  void LetEventsThrough() override { ++calls; }
  long calls = 0;
};

}  // namespace tarnwell
