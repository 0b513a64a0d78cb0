// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Line assembly of the robust reception mode. Keeps the robust front end's
// streams of the last seconds and cuts lines from them on a grid of line
// starts that it measures instead of assuming: from phasing lines (drum
// speed, start and true period, to a fraction of a sample), refined during
// the picture from the picture itself, or from the sync bar when the lines
// carry one at a steady place. Each line is resampled at the measured period
// into 4000 points, so a transmitter or sound card whose clock is off comes
// out straight at any drum speed, and its levels are mapped so that the
// sender's black and white stay black and white (a mistuned receiver).
// Each transmission starts afresh: the previous sender's grid, levels and
// bar are dropped. Main thread, once per buffer; allocates nothing after
// construction. Units: robust samples (7350 Hz, see RobustFrontEnd) in the
// products' numbering unless a name says otherwise, line points (4000 per
// line), levels 0..255.

#include <cstdint>
#include <memory>

#include "reception/DriftTracker.h"
#include "reception/LineCutter.h"
#include "reception/PhasingEstimator.h"
#include "reception/ReceiverState.h"
#include "reception/RobustFrontEnd.h"
#include "reception/SyncBarTracker.h"

namespace tarnwell {

class RobustLineAssembler {
 public:
  // Where the line period in use came from.
  enum class ClockSource : std::uint8_t { Nominal, Manual, Phasing, Picture, SyncBar };

  RobustLineAssembler() { Reset(120); }

  // Starts afresh at the drum speed the settings give (60 or 120 lpm).
  void Reset(int linesPerMinute);
  // A clock offset given by hand: used instead of any measured one.
  void SetManualClockPpm(double ppm);
  // A transmission begins (its start signal): grid, levels and bar of the
  // one before are dropped. `offsetHz`: the receiver's tuning error as far
  // as it is known (0 if not).
  void NewTransmission(double offsetHz);
  // Audio lost by the capture: `count` raw samples (22050 Hz) that never came.
  void SkipSamples(std::int64_t count);
  // The operator shows where lines should begin: point 0..3999 of the lines
  // as they are cut now.
  void MoveLineStart(int point);

  // One capture buffer of raw samples. Returns true when `line` holds a
  // finished line (4000 levels). Sets Panel2 (aqua on phasing, lime on a
  // tracked bar) and Panel3 (aqua once the line start is measured, yellow
  // before).
  bool Process(ReceiverState& s, const ReceptionSettings& settings, const std::int16_t* samples, std::uint8_t* line);

  // The transmitter's line rate against the nominal one of its drum speed,
  // in parts per million: positive when its lines are shorter than they
  // should be.
  double ClockOffsetPpm() const { return (nominal_ / period_ - 1.0) * 1e6; }
  ClockSource Source() const { return source_; }
  // How far the clock offset may be off, ppm, as its source vouches for it
  // (0 when given by hand or nominal).
  double ClockUncertaintyPpm() const { return uncertaintyPpm_; }
  int LinesPerMinute() const { return lpm_; }
  // Phasing lines of this transmission have been seen.
  bool PhasingSeen() const { return phasingSeen_; }
  // Phasing lines are coming in now.
  bool InPhasingRun() const { return inRun_; }
  bool TrackingSyncBar() const { return bars_.Tracking(); }
  // The line period in raw samples (22050 Hz).
  double PeriodSamples() const { return period_ * RobustFrontEnd::kDecimation; }
  // Increments when phasing lines begin a new run (a transmission's phasing).
  std::uint32_t PhasingRuns() const { return phasingRuns_; }
  // Raw sample number (22050 Hz) where the phasing lines ended and the
  // picture begins; < 0 when no phasing was seen in this transmission.
  double PictureStartSample() const { return pictureStart_; }
  // Raw sample number where the last finished line began.
  double LastLineStartSample() const { return RawSample(emittedStart_); }
  // The receiver's tuning error that the sender's black and white show, Hz;
  // valid when LevelsMeasured().
  double LevelOffsetHz() const { return levelOffsetHz_; }
  bool LevelsMeasured() const { return levelsMeasured_; }
  const RobustFrontEnd& FrontEnd() const { return front_; }
  const LineCutter& Cutter() const { return cutter_; }
  const DriftTracker& Drift() const { return drift_; }
  const PhasingEstimator& Phasing() const { return phasing_; }

  // Cuts the last finished line again at `points` levels, each the middle
  // of its share of the line (a picture at its own width).
  void CutLastLine(int points, std::uint8_t* out);
  // From now on CutLastLine cuts from a front end of its own whose band is
  // wide for a clean signal and narrows to the standard one as noise grows.
  // Allocates; call before reception.
  void EnableChartCut();
  // How far noise has moved the chart's bands towards the standard ones, 0..1.
  double ChartNoiseShare() const;

  static double RawSample(double robustSample) {
    return robustSample * RobustFrontEnd::kDecimation + RobustFrontEnd::kProductOffset;
  }

 private:
  void FollowPhasing(bool newRun);
  void FollowPicture(bool newLine);
  void FollowBar(ReceiverState& s, const ReceptionSettings& settings, const std::uint8_t* line);
  void FitBars(double barAt);
  // What the phasing run that set the clock vouches for, ppm.
  double PhasingUncertaintyPpm() const { return phasingUncertainty_ / phasingPeriod_ * 1e6; }
  void SetLevels(double black, double white);
  void NominalLevels(double offsetHz);
  // The grid from its anchor: nextStart_ = anchor_ + nextIndex_ * period_.
  void Reanchor() {
    anchor_ = nextStart_;
    nextIndex_ = 0;
  }

  int settingsLpm_ = 120;
  int lpm_ = 120;
  double nominal_ = 3675.0;
  double manualPpm_ = 0.0;
  bool manual_ = false;
  double period_ = 3675.0;
  double anchor_ = 0.0;
  std::int64_t nextIndex_ = 0;
  double nextStart_ = 0.0;
  double lastStart_ = -1e18;     // the last line looked at (bars)
  double emittedStart_ = -1e18;  // the last line handed on
  int queued_ = 0;               // lines looked at, not yet handed on
  bool holding_ = false;         // a transmission began and its grid is not known yet
  int heldFor_ = 0;              // lines that may be kept back
  ClockSource source_ = ClockSource::Nominal;
  bool phasingSeen_ = false;
  bool inRun_ = false;
  std::uint32_t phasingVersion_ = 0;
  std::uint32_t phasingRun_ = 0;
  std::uint32_t phasingRuns_ = 0;
  double phasingPeriod_ = 3675.0;
  double phasingUncertainty_ = 0.0;  // robust samples
  bool secondRun_ = false;           // a later run, not followed until it vouches as well
  double uncertaintyPpm_ = 0.0;
  double pictureStart_ = -1.0;
  // The picture's own consistent measures of the period over the recent
  // lines: one is taken only once they agree.
  static constexpr int kSteadyLines = 8;
  double recentMeasures_[kSteadyLines] = {};
  int measures_ = 0;
  bool trial_ = false;  // the period follows the picture on trial, not yet as the clock
  // The bars' straight line: sums over (line k, where the bar was less k
  // nominal lines), from the line the fit began on.
  int barCount_ = 0;
  std::int64_t cutLines_ = 0;  // lines cut since the receiver started
  std::int64_t barFirstLine_ = 0;
  double barOrigin_ = 0.0;
  double barSk_ = 0.0, barSkk_ = 0.0, barSy_ = 0.0, barSky_ = 0.0, barSyy_ = 0.0;
  // Level mapping: level = (v - black) * scale.
  double black_ = -130.0;
  double scale_ = 1.0;
  double levelOffsetHz_ = 0.0;
  bool levelsMeasured_ = false;

  // The band of the chart's own front end, and the amplitude waver (see
  // LineCutter) from which it narrows (a carrier some 20 dB over noise in
  // the band wavers by about 0.06), to be the standard one at the second.
  static constexpr double kChartCutoffHz = 2000.0;
  static constexpr double kWaverOfNoise = 0.07;
  static constexpr double kWaverOfStandard = 0.10;

  RobustFrontEnd front_;
  std::unique_ptr<RobustFrontEnd> chartFront_;
  LineCutter cutter_;
  PhasingEstimator phasing_;
  DriftTracker drift_;
  SyncBarTracker bars_;
};

}  // namespace tarnwell
