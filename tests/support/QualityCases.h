// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transmissions the picture-quality table is measured on: the shared
// recording as it is, with noise, mistuned, through fading HF paths over
// several seeds and joined in the middle; two senders in one recording;
// other drum speeds and IOC 288; and generated transmissions with and without
// sync bars. Each case says what was sent and what it must reach. Any
// thread; building a case's audio takes a second or so.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/PictureQuality.h"

namespace tarnwell::test {

// The source image of one transmission and how its lines were sent (bar,
// white, the row over the rest; no bar: the row over the whole line).
struct SentImage {
  FaxImage Image;
  FaxSignalOptions Options;
  int Ioc = 576;  // its chart is 1809 elements wide, 905 for IOC 288
};

// Every two columns averaged into one: the same chart at half the
// resolution (as IOC 288 sends it).
FaxImage HalfWidth(const FaxImage& image);

// What a chart of `width` elements a line should hold for that transmission.
ExpectedPicture ExpectChart(const SentImage& sent, int width);

struct QualityTransmission {
  std::vector<std::int16_t> Samples;       // 22050 Hz mono, as the receiver hears it
  std::vector<ExpectedPicture> Pictures;   // what each transmission sent, in order (store width)
  std::vector<SentImage> Sources;          // the same at the source's own width
  std::vector<double> TruePpm;             // each one's line rate against the receiver's clock
};

struct QualityCase {
  std::string Name;
  std::string Group;            // the seeds of one condition share a group; "" stands alone
  double Goal = 0.0;            // r every picture (a group: its median) must reach; 0: none
  double ChartGoal = 0.0;       // r every chart the decoder writes must reach; 0: none
  double ClockGoalPpm = 0.0;    // the clock measured within this of the truth; 0: not judged
  bool NominalExpected = false; // nothing in it tells the clock: the output must say the nominal rate stands
  bool ManualStart = false;     // nothing to start on: the sweep is started by hand
  bool JudgeShift = true;       // the line start can be known (phasing lines or bars)
  int StandardLpm = 120;        // today's chain is told the drum speed
  bool StandardManual = false;  // today's chain cannot start by itself here: started by hand
  std::function<QualityTransmission()> Make;
};

// Every case; those built on the shared recording use a generated stand-in
// (and say so in their name) when `sharedDir` is "" or lacks the fixture.
std::vector<QualityCase> QualityCases(const std::string& sharedDir);

}  // namespace tarnwell::test
