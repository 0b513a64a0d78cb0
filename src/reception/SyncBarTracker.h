// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sync bars in the robust mode: a dark window of the selected length at the
// same place line after line, white after it, where the dark begins. It is
// believed only where it stays put over many lines (dark parts of a picture
// wander, or sit far from where phasing put the line start) from the first
// lines of a transmission on, and once believed it is followed in a narrow
// range; a bar that is lost leaves the grid where it was instead of jumping
// to something else. It tells the
// line assembler how far the line start is off; the assembler moves its
// grid. Main thread; allocates nothing. Units: line points (4000 a line),
// levels 0..255.

#include <cstdint>

#include "reception/ReceiverState.h"

namespace tarnwell {

class SyncBarTracker {
 public:
  // What one line says about the grid.
  struct Finding {
    bool Acquired = false;  // a bar was believed now: the line start moves by MovePoints
    bool Tracked = false;   // the followed bar was seen: PointsOff is the line start's error
    double MovePoints = 0;
    double PointsOff = 0;
  };

  // A new transmission: bars are looked for afresh and may be anywhere.
  void Reset();
  // Phasing lines set the line start: a bar must lie near it to be believed.
  void SetPhasingGrid(bool phasing) { phasingGrid_ = phasing; }

  // `pointOffset`: point k of the line stands for the moment k + pointOffset
  // points after its start (how the line was cut).
  Finding Follow(const std::uint8_t* line, std::int32_t syncWindow, const ReceptionSettings& settings,
                 double pointOffset);

  bool Tracking() const { return tracking_; }
  // Mean level of the bar and of the white after it, on the last line it was seen (0..255).
  double BarLevel() const { return barLevel_; }
  double WhiteLevel() const { return whiteLevel_; }

 private:
  bool DarkBefore(int position) const;
  bool FindBar(const std::uint8_t* line, std::int32_t syncWindow, const ReceptionSettings& settings, int first,
               int count, int& position);
  void MeasureLevels(const std::uint8_t* line, int position, std::int32_t syncWindow);
  // Where the level falls (rises) through mid-grey near `position`, to a fraction of a point.
  static double EdgeNear(const std::uint8_t* line, int position, bool falling);
  static double BarStart(const std::uint8_t* line, int position, std::int32_t syncWindow);

  static constexpr int kHistory = 16;
  int seen_[kHistory] = {};
  bool found_[kHistory] = {};
  int lineOf_[kHistory] = {};
  int lines_ = 0;       // lines looked at since the last reset or release
  int sinceReset_ = 0;  // lines since the transmission began
  bool tracking_ = false;
  bool everTracked_ = false;
  bool phasingGrid_ = false;
  bool movedOnPhasing_ = false;
  int misses_ = 0;
  double barLevel_ = 0.0;
  double whiteLevel_ = 253.0;
  std::uint8_t pattern_[kLinePoints] = {};
};

}  // namespace tarnwell
