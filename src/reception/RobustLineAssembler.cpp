// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception/RobustLineAssembler.h"

#include <algorithm>
#include <cmath>

namespace tarnwell {

namespace {

// The demodulator's scale: levels per Hz, and black (1500 Hz) and white (2300 Hz).
constexpr double kLevelPerHz = 0.31881;
constexpr double kNominalBlack = -128.0 * 1.01502;
constexpr double kNominalWhite = 123.26 * 1.01502;
// Phasing white is the top of the picture scale (2300 Hz).
constexpr double kWhiteLevel = 253.0;
// Loop gains of the bar tracking: phase and period per point of error.
constexpr double kPhaseGain = 0.3;
constexpr double kPeriodGain = 0.02;
// Phasing lines that vouch for the period to within this leave the picture
// nothing to add: it is not measured at all.
constexpr double kPhasingPreciseEnoughPpm = 5.0;
// The picture's own measure is looked for at least this far around the
// coarse one (its peaks are a few bins wide); what it may change is set by
// the better sources' uncertainty.
constexpr double kPictureSearchPpm = 60.0;
// What a measure of the picture that is not (yet) consistent is worth: the
// coarse measure's resolution. It is weighed in only where the phasing lines
// vouch for less than this share of it.
constexpr double kWeakPicturePpm = 40.0;
constexpr double kWeakPictureShare = 0.5;
// A second run of phasing lines in one transmission, or a later fit of the
// same run, takes over when it vouches for the period within this share of
// the uncertainty of the fit that set the clock, or this well in any case.
constexpr double kSecondRunShare = 2.0;
constexpr double kSecondRunPpm = 10.0;
constexpr double kMaxPpm = 1000.0;
// Bars seen on this many lines before their straight line gives the period.
constexpr int kBarFitLines = 24;
// The picture's measure is taken when it has held within this over the
// recent lines, a share of the way at each line.
constexpr double kSteadyPpm = 20.0;
constexpr double kPictureFollow = 0.3;
// The line store keeps every 8/3rd point, each from the beginning of its
// share of the line: points stand for a moment 5/3 point later, so that
// what is stored is the middle of each stored level's share.
constexpr double kStoredPointOffset = 5.0 / 3.0;
// Margin the cutter needs beyond a line's end before the line is cut.
constexpr double kCutMargin = LineCutter::kTaps + LineCutter::kMaxBox + 2;
// Lines kept back at most at the start of a transmission, and after its
// phasing lines (enough for a bar to be believed).
constexpr int kMostHeld = 12;
constexpr int kBarDecisionLines = 10;

}  // namespace

void RobustLineAssembler::Reset(int linesPerMinute) {
  settingsLpm_ = linesPerMinute == 60 ? 60 : 120;
  lpm_ = settingsLpm_;
  nominal_ = PhasingEstimator::NominalPeriod(lpm_);
  period_ = manual_ ? nominal_ / (1.0 + manualPpm_ * 1e-6) : nominal_;
  source_ = manual_ ? ClockSource::Manual : ClockSource::Nominal;
  uncertaintyPpm_ = 0.0;
  measures_ = 0;
  trial_ = false;
  barCount_ = 0;
  nextStart_ = static_cast<double>(front_.ProductRe().End());
  Reanchor();
  lastStart_ = -1e18;
  queued_ = 0;
  holding_ = false;
  phasing_.Reset();
  phasingVersion_ = phasing_.FitVersion();
  phasingRun_ = phasing_.RunNumber();
  phasingSeen_ = false;
  inRun_ = false;
  secondRun_ = false;
  pictureStart_ = -1.0;
  levelsMeasured_ = false;
  NominalLevels(0.0);
  bars_.Reset();
  drift_.Start(nextStart_ + RobustFrontEnd::kLevelLag, period_, kMaxPpm);
  cutter_.Reset();
}

void RobustLineAssembler::SetManualClockPpm(double ppm) {
  manual_ = true;
  manualPpm_ = ppm;
  period_ = nominal_ / (1.0 + ppm * 1e-6);
  source_ = ClockSource::Manual;
  uncertaintyPpm_ = 0.0;
  Reanchor();
}

void RobustLineAssembler::NewTransmission(double offsetHz) {
  lpm_ = settingsLpm_;
  nominal_ = PhasingEstimator::NominalPeriod(lpm_);
  period_ = manual_ ? nominal_ / (1.0 + manualPpm_ * 1e-6) : nominal_;
  source_ = manual_ ? ClockSource::Manual : ClockSource::Nominal;
  uncertaintyPpm_ = 0.0;
  measures_ = 0;
  trial_ = false;
  barCount_ = 0;
  Reanchor();
  holding_ = true;
  heldFor_ = kMostHeld;
  phasing_.EndRun();
  phasingSeen_ = false;
  inRun_ = false;
  secondRun_ = false;
  pictureStart_ = -1.0;
  NominalLevels(offsetHz);
  bars_.Reset();
  drift_.Start(nextStart_ + RobustFrontEnd::kLevelLag, period_, kMaxPpm);
  cutter_.Reset();
}

void RobustLineAssembler::SkipSamples(std::int64_t count) {
  // Lines lost with the audio would break the count the bars are fitted on.
  barCount_ = 0;
  front_.Skip(count);
  if (chartFront_) chartFront_->Skip(count);
}

void RobustLineAssembler::EnableChartCut() {
  if (!chartFront_) chartFront_ = std::make_unique<RobustFrontEnd>(kChartCutoffHz, true);
}

void RobustLineAssembler::MoveLineStart(int point) {
  point %= kLinePoints;
  if (point < 0) point += kLinePoints;
  // The shorter way round: a point near the end moves the start back.
  const int move = point > kLinePoints / 2 ? point - kLinePoints : point;
  const double shift = move * period_ / kLinePoints;
  nextStart_ += shift;
  anchor_ += shift;
  // A bar is believed near the new start only.
  bars_.Reset();
  bars_.SetPhasingGrid(true);
}

void RobustLineAssembler::NominalLevels(double offsetHz) {
  black_ = kNominalBlack + kLevelPerHz * offsetHz;
  scale_ = kWhiteLevel / (kNominalWhite - kNominalBlack);
}

void RobustLineAssembler::SetLevels(double black, double white) {
  const double span = white - black;
  if (span < 50.0) return;
  black_ = black;
  scale_ = kWhiteLevel / span;
  levelOffsetHz_ = (0.5 * (black + white) - 0.5 * (kNominalBlack + kNominalWhite)) / kLevelPerHz;
  levelsMeasured_ = true;
}

bool RobustLineAssembler::Process(ReceiverState& s, const ReceptionSettings& settings, const std::int16_t* samples,
                                  std::uint8_t* line) {
  const int settingsLpm = s.RpmDivider == 2 ? 60 : 120;
  if (settingsLpm != settingsLpm_) Reset(settingsLpm);

  const SampleRing& levels = front_.Levels();
  const std::int64_t first = levels.End();
  front_.Process(samples);
  if (chartFront_) {
    // Noise that makes the amplitude waver is kept out by the standard band;
    // a clean signal keeps its finest detail.
    chartFront_->BlendWithStandard(ChartNoiseShare());
    chartFront_->Process(samples);
  }
  phasing_.Process(levels, first);
  if (phasing_.FitVersion() != phasingVersion_) {
    phasingVersion_ = phasing_.FitVersion();
    const bool newRun = phasing_.RunNumber() != phasingRun_;
    phasingRun_ = phasing_.RunNumber();
    FollowPhasing(newRun);
    s.Panel2 = Lamp::Aqua;
    s.Panel3 = Lamp::Aqua;
  } else if (inRun_ && static_cast<double>(levels.End()) > phasing_.LastPulseSeen() + 2.5 * period_) {
    // The phasing lines are over: the picture follows on the same grid,
    // its first lines kept back until it is clear whether they carry a bar.
    inRun_ = false;
    holding_ = true;
    heldFor_ = kBarDecisionLines;
  }
  const std::int64_t probesBefore = drift_.Pairs();
  drift_.Process(levels);
  FollowPicture(drift_.Pairs() != probesBefore);

  // A grid that fell out of the ring (audio lost) goes on from the newest
  // whole line on it.
  const double oldest = static_cast<double>(front_.ProductRe().End() - SampleRing::kSize) + kCutMargin;
  if (nextStart_ < oldest) {
    nextIndex_ += static_cast<std::int64_t>(std::ceil((oldest - nextStart_) / period_));
    nextStart_ = anchor_ + static_cast<double>(nextIndex_) * period_;
  }
  bool analysed = false;
  if (static_cast<double>(front_.ProductRe().End()) >= nextStart_ + period_ + kCutMargin) {
    cutter_.Cut(front_, nextStart_, period_, kLinePoints, kStoredPointOffset, lpm_, black_, scale_, line);
    lastStart_ = nextStart_;
    ++nextIndex_;
    ++cutLines_;
    nextStart_ = anchor_ + static_cast<double>(nextIndex_) * period_;
    if (!inRun_) FollowBar(s, settings, line);
    if (source_ == ClockSource::Nominal || source_ == ClockSource::Manual) {
      if (!bars_.Tracking()) s.Panel3 = Lamp::Yellow;
    }
    ++queued_;
    analysed = true;
  }
  if (queued_ == 0) return false;
  // At the start of a transmission lines wait until its grid is known, so
  // that its first lines come out on it too; never longer than the ring
  // keeps them.
  const int mostHeld = std::min(heldFor_, static_cast<int>(SampleRing::kSize / period_) - 4);
  if (holding_ && queued_ <= mostHeld) return false;
  holding_ = false;
  // The oldest line waiting, on the grid as it stands now.
  const double start = nextStart_ - static_cast<double>(queued_) * period_;
  if (!(analysed && queued_ == 1 && std::fabs(start - lastStart_) < 0.01)) {
    cutter_.Cut(front_, start, period_, kLinePoints, kStoredPointOffset, lpm_, black_, scale_, line, false);
  }
  --queued_;
  emittedStart_ = start;
  return true;
}

void RobustLineAssembler::FollowPhasing(bool newRun) {
  // A later run inside a picture that phasing lines already set up may be
  // the picture itself (a bright meridian on a dark satellite picture looks
  // just like one): it takes over only once it vouches for the period about
  // as well as the run before did, as a next transmission's phasing does.
  if (newRun) secondRun_ = phasingSeen_ && !inRun_ && pictureStart_ >= 0.0;
  const double ppm = phasing_.PeriodUncertainty() / phasing_.Period() * 1e6;
  const bool asGood = ppm <= std::max(kSecondRunShare * PhasingUncertaintyPpm(), kSecondRunPpm);
  if (secondRun_) {
    if (!asGood) return;
    secondRun_ = false;
    newRun = true;
  } else if (!newRun && inRun_ && !asGood) {
    // A pulse that made the run's fit much worse (the picture's first line
    // taken for one) does not override what the run vouched for before.
    return;
  }
  lpm_ = phasing_.LinesPerMinute();
  nominal_ = PhasingEstimator::NominalPeriod(lpm_);
  phasingPeriod_ = phasing_.Period();
  phasingUncertainty_ = phasing_.PeriodUncertainty();
  period_ = manual_ ? nominal_ / (1.0 + manualPpm_ * 1e-6) : phasingPeriod_;
  source_ = manual_ ? ClockSource::Manual : ClockSource::Phasing;
  uncertaintyPpm_ = manual_ ? 0.0 : PhasingUncertaintyPpm();
  measures_ = 0;
  if (newRun) ++phasingRuns_;
  phasingSeen_ = true;
  holding_ = false;
  inRun_ = true;
  // The grid goes through the newest pulse centre; the next line is the
  // first on it that does not repeat the one already handed on.
  const double centre = phasing_.LastCentre() - RobustFrontEnd::kLevelLag;
  const double j = std::ceil((lastStart_ + 0.5 * period_ - centre) / period_);
  anchor_ = centre;
  nextIndex_ = static_cast<std::int64_t>(std::max(j, std::floor((nextStart_ - centre) / period_ + 0.5)));
  nextStart_ = anchor_ + static_cast<double>(nextIndex_) * period_;
  pictureStart_ = RawSample(centre);
  SetLevels(phasing_.BlackLevel(), phasing_.WhiteLevel());
  // Its bars, if any, are looked for near the phasing line start; the
  // picture's own measure starts on this grid.
  if (newRun) {
    bars_.Reset();
    cutter_.Reset();
  }
  bars_.SetPhasingGrid(true);
  // The picture may add to phasing lines only what they cannot vouch for.
  if (manual_ || uncertaintyPpm_ < kPhasingPreciseEnoughPpm) {
    drift_.Stop();
  } else {
    drift_.Start(centre + RobustFrontEnd::kLevelLag, period_, std::max(uncertaintyPpm_, kPictureSearchPpm), false);
  }
}

void RobustLineAssembler::FollowPicture(bool newLine) {
  if (!newLine) return;
  // Slanted content moves the picture's measure just as a clock error
  // does: only a consistent one counts as the clock. The first lines may
  // follow the picture's coarse measure on trial, where phasing lines that
  // a fading path scattered vouch for little or where there are none, so
  // that they do not drift meanwhile; unless the picture then proves
  // consistent, the period goes back to what the better source (or the
  // nominal rate) said.
  const bool consistent = drift_.Consistent();
  const bool coarse = drift_.Pairs() < DriftTracker::kMinPairs;
  const bool weakWorthIt =
      coarse && (!phasingSeen_ || phasingUncertainty_ / nominal_ * 1e6 > kWeakPictureShare * kWeakPicturePpm);
  if (trial_ && !coarse && !consistent) {
    // The trial failed: back to what the better source (or the nominal rate) said.
    trial_ = false;
    if (!phasingSeen_) Reanchor();
    period_ = phasingSeen_ ? phasingPeriod_ : nominal_;
    uncertaintyPpm_ = phasingSeen_ ? PhasingUncertaintyPpm() : 0.0;
    nextStart_ = anchor_ + static_cast<double>(nextIndex_) * period_;
  }
  if (manual_ || inRun_ || !drift_.HasEstimate() || (!consistent && !weakWorthIt)) {
    measures_ = 0;
    return;
  }
  // Early on, while few lines have been compared, the measure may still hop
  // between the peaks of repeating content: it is taken once it holds still,
  // and then approached a little at a time, so the picture does not jump.
  recentMeasures_[measures_ % kSteadyLines] = drift_.Period();
  ++measures_;
  if (measures_ < kSteadyLines) return;
  const auto [low, high] = std::minmax_element(std::begin(recentMeasures_), std::end(recentMeasures_));
  if ((*high - *low) / nominal_ > kSteadyPpm * 1e-6) return;
  const double measured = std::clamp(drift_.Period(), nominal_ * (1 - kMaxPpm * 1e-6), nominal_ * (1 + kMaxPpm * 1e-6));
  const double pictureUncertainty = (consistent ? drift_.UncertaintyPpm() : kWeakPicturePpm) * 1e-6 * nominal_;
  double target = measured;
  double uncertainty = pictureUncertainty;
  if (phasingSeen_) {
    // Each weighed by its evidence, and never beyond what the phasing lines
    // vouch for.
    const double p2 = phasingUncertainty_ * phasingUncertainty_;
    const double q2 = pictureUncertainty * pictureUncertainty;
    target = phasingPeriod_ + p2 / (p2 + q2) * (measured - phasingPeriod_);
    target = std::clamp(target, phasingPeriod_ - phasingUncertainty_, phasingPeriod_ + phasingUncertainty_);
    uncertainty = std::sqrt(p2 * q2 / (p2 + q2));
    trial_ = !consistent;
  } else if (consistent) {
    source_ = ClockSource::Picture;
    trial_ = false;
  } else {
    trial_ = true;
  }
  // After phasing lines the grid's anchor is a true line start, and lines
  // go back to where the better period puts them; without, the anchor is
  // wherever the picture was joined, and the lines go on from where they are
  // (moving them all would tear the chart).
  if (!phasingSeen_) Reanchor();
  period_ += kPictureFollow * (target - period_);
  uncertaintyPpm_ = uncertainty / period_ * 1e6;
  nextStart_ = anchor_ + static_cast<double>(nextIndex_) * period_;
}

void RobustLineAssembler::FollowBar(ReceiverState& s, const ReceptionSettings& settings, const std::uint8_t* line) {
  // The bar's length in points at the drum speed received (the setting's is at its own).
  const auto window = static_cast<std::int32_t>(std::lround(static_cast<double>(s.SyncWindow) * lpm_ / settingsLpm_));
  const SyncBarTracker::Finding f = bars_.Follow(line, window, settings, kStoredPointOffset);
  s.Panel2 = f.Tracked || f.Acquired ? Lamp::Lime : Lamp::Black;
  if (f.Acquired) {
    // The lines begin at the bar from now on.
    nextStart_ += f.MovePoints * period_ / kLinePoints;
    Reanchor();
    holding_ = false;
    if (!phasingSeen_) {
      // Without phasing lines, the bar and the white after it are black and white.
      SetLevels(bars_.BarLevel() / scale_ + black_, bars_.WhiteLevel() / scale_ + black_);
    }
    s.Panel3 = Lamp::Aqua;
  }
  if (!f.Tracked) return;
  s.Panel3 = Lamp::Aqua;
  // The bar is the sender's own mark of the line start: the grid follows it
  // (a fading path moves the whole line by its delay). Its period comes from
  // the bars too, unless phasing lines began a measure of it on the picture
  // (bars under fading come and go, and would pull it aside) or the
  // operator gave one.
  const double error = f.PointsOff * period_ / kLinePoints;
  nextStart_ += kPhaseGain * error;
  if (!phasingSeen_ && !manual_) {
    period_ = std::clamp(period_ + kPeriodGain * error, nominal_ * (1 - 2 * kMaxPpm * 1e-6),
                         nominal_ * (1 + 2 * kMaxPpm * 1e-6));
    source_ = ClockSource::SyncBar;
    drift_.Stop();
    FitBars(lastStart_ + error);
  }
  Reanchor();
}

void RobustLineAssembler::FitBars(double barAt) {
  // A straight line through where the bars were seen, line by line, as
  // through phasing pulses: the loop above follows the line start, this
  // gives the period to a fraction of a ppm.
  if (barCount_ == 0) {
    barFirstLine_ = cutLines_;
    barOrigin_ = barAt;
    barCount_ = 0;
    barSk_ = barSkk_ = barSy_ = barSky_ = barSyy_ = 0.0;
  }
  const auto k = static_cast<double>(cutLines_ - barFirstLine_);
  const double y = barAt - barOrigin_ - k * nominal_;
  ++barCount_;
  barSk_ += k;
  barSkk_ += k * k;
  barSy_ += y;
  barSky_ += k * y;
  barSyy_ += y * y;
  const double n = barCount_;
  const double spread = barSkk_ - barSk_ * barSk_ / n;
  if (barCount_ < kBarFitLines || spread <= 0.0) return;
  const double slope = (barSky_ - barSk_ * barSy_ / n) / spread;
  const double residual = std::max(0.0, barSyy_ - barSy_ * barSy_ / n - slope * slope * spread);
  const double rms = std::sqrt(residual / (n - 2));
  period_ = std::clamp(nominal_ + slope, nominal_ * (1 - 2 * kMaxPpm * 1e-6), nominal_ * (1 + 2 * kMaxPpm * 1e-6));
  uncertaintyPpm_ = 2.0 * std::max(rms, 0.1) / std::sqrt(spread) / nominal_ * 1e6;
}

double RobustLineAssembler::ChartNoiseShare() const {
  const double waver = cutter_.Waver();
  if (waver < 0.0) return 0.0;
  // In sixteenths, so that the filters change only when the noise does.
  const double share = (waver - kWaverOfNoise) / (kWaverOfStandard - kWaverOfNoise);
  return std::round(std::clamp(share, 0.0, 1.0) * 16.0) / 16.0;
}

void RobustLineAssembler::CutLastLine(int points, std::uint8_t* out) {
  // As much detail as the points hold on a clean signal: a little past
  // their own Nyquist rate, where the low-pass has begun to fall. Noise
  // brings it down to the low-pass lines are stored through.
  const double detail = std::min(1.3 * points * lpm_ / 120.0, 0.45 * RobustFrontEnd::kRateHz);
  const double share = ChartNoiseShare();

  const double cutoff = (1.0 - share) * detail + share * std::min(detail, LineCutter::CutoffHz(lpm_));
  cutter_.CutWithCutoff(chartFront_ ? *chartFront_ : front_, emittedStart_, period_, points, 0.5, cutoff, black_,
                        scale_, out);
}

}  // namespace tarnwell
