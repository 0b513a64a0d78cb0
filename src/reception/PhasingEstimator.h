// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds phasing lines in the robust levels and measures from them the drum
// speed (60, 90, 120 or 240 lpm), the line start, the true line period and
// the black and white levels. A phasing line is black with one white pulse;
// pulses one line apart, or a few lines when some were lost, make a run.
// A pulse's centre lies between its two edges, each placed to a fraction of
// a sample where the level crosses mid-grey; a straight line through the
// centres of the run gives period and start. A pulse that does not fit the
// run (noise, a fade) is left out instead of ending it, and a run whose
// spacing is no drum speed within 1000 ppm, or scatters too much, is not
// believed. Main thread; allocates nothing after construction. Units:
// robust samples (7350 Hz) in the levels' numbering, levels on the
// demodulator's scale.

#include <cstdint>

#include "reception/SampleRing.h"

namespace tarnwell {

class PhasingEstimator {
 public:
  static constexpr int kMinPulses = 5;     // pulses before a run is believed
  static constexpr int kMaxGapLines = 8;   // lines a run may go without a pulse
  static constexpr double kMaxPpm = 1000;  // the furthest a sender's clock may be off

  PhasingEstimator() { Reset(); }
  // Forgets everything.
  void Reset();
  // Forgets the run under way (a new transmission), keeping nothing of it.
  void EndRun();

  // Looks at the levels first .. levels.End() - 1, which the ring holds.
  void Process(const SampleRing& levels, std::int64_t first);

  // A believed run exists.
  bool HasFit() const { return fitted_; }
  // Changes whenever the fit changes; the run number when a new run begins.
  std::uint32_t FitVersion() const { return version_; }
  std::uint32_t RunNumber() const { return runNumber_; }
  int LinesPerMinute() const { return lpm_; }
  double Period() const { return period_; }
  // Standard error of the period, robust samples (a cautious one: at least
  // half a sample of scatter is assumed).
  double PeriodError() const { return periodError_; }
  // The period's uncertainty from the scatter the pulses really show,
  // robust samples: what the fit can vouch for.
  double PeriodUncertainty() const { return periodUncertainty_; }
  // Fitted centre of the newest pulse of the run: a line boundary.
  double LastCentre() const { return intercept_ + period_ * lastIndex_; }
  // Where the newest pulse that joined the run was seen.
  double LastPulseSeen() const { return lastSeen_; }
  int Pulses() const { return count_; }
  double ResidualRms() const { return residualRms_; }
  double BlackLevel() const { return blackLevel_; }
  double WhiteLevel() const { return whiteLevel_; }

  // Line length in robust samples of a drum speed.
  static double NominalPeriod(int linesPerMinute);

 private:
  struct Pulse {
    double Centre = 0;
    double Black = 0;
    double White = 0;
    double DarkRun = 0;  // black without a break before the pulse
    bool InRun = false;
  };
  void Found(const SampleRing& levels, double rise, double fall);
  bool Extend(const Pulse& pulse);
  void SearchRun();
  // Least squares through the run's members, leaving out the outliers.
  bool Fit();

  // Edge state.
  bool white_ = false;
  double crossUp_ = 0.0;
  double crossDown_ = 0.0;
  double rise_ = 0.0;
  double lastFall_ = 0.0;  // where the last white part that was no click ended
  float previous_ = 0.0f;
  // The recent pulses, oldest first (a ring).
  static constexpr int kRecent = 64;
  Pulse recent_[kRecent];
  int recentCount_ = 0;
  int recentNext_ = 0;
  // The run: line index and centre of each member.
  static constexpr int kMembers = 128;
  int index_[kMembers] = {};
  double centre_[kMembers] = {};
  double blackOf_[kMembers] = {};
  double whiteOf_[kMembers] = {};
  bool outlier_[kMembers] = {};
  int members_ = 0;
  int count_ = 0;  // members that are not outliers
  bool fitted_ = false;
  int lpm_ = 120;
  double nominal_ = 3675.0;
  double period_ = 3675.0;
  double periodError_ = 0.0;
  double periodUncertainty_ = 0.0;
  double intercept_ = 0.0;  // centre at index 0
  int lastIndex_ = 0;
  double lastSeen_ = -1e18;
  double residualRms_ = 0.0;
  double blackLevel_ = -130.0;
  double whiteLevel_ = 125.0;
  std::uint32_t version_ = 0;
  std::uint32_t runNumber_ = 0;
};

}  // namespace tarnwell
