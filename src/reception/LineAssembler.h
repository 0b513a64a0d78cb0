// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Line assembler and phasing: compacts each buffer of levels to 800 points,
// gathers 4000-point lines, finds phasing lines and sync bars, tracks the
// line start and aligns the finished line (one line late). Sets Panel2 and
// Panel3. Main thread, once per buffer, after the tone detector.

#include "reception/ReceiverState.h"

namespace tarnwell {

class LineAssembler {
 public:
  // One assembly step over s.DemodBuffer. Returns true when a line was
  // completed: s.LineBuffer then holds the finished, aligned line.
  static bool Process(ReceiverState& s, const ReceptionSettings& settings);

  // Manual sync from a click on display row y (0 at the top) while sweeping
  // with synchronisation off. The caller checks the conditions and updates
  // the buttons.
  static void ManualSync(ReceiverState& s, int y);

  // Resets done by the receive controls.
  static void SyncButtonDown(ReceiverState& s);
  static void SyncButtonUp(ReceiverState& s);
  static void SyncLengthChanged(ReceiverState& s, std::int32_t syncWindow);
  static void DrumSpeedChanged(ReceiverState& s, std::int32_t rpmDivider, std::int32_t syncWindow);
};

}  // namespace tarnwell
