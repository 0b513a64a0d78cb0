// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture-quality cases drawn from the chart corpus: every chart sent
// the way some transmitter sends (phasing lines with plain tones and no bar,
// swings with a bar, at 60 and 120 lpm and IOC 288, clocks across -300..+300
// ppm), every chart without phasing lines (bars alone, or joined in the
// middle), and part of them through the moderate and disturbed fading
// paths. Any thread.

#include <vector>

#include "support/QualityCases.h"

namespace tarnwell::test {

void AddCorpusCases(std::vector<QualityCase>& cases);

}  // namespace tarnwell::test
