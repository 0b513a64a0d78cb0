#pragma once
// Spectrum and waterfall monitor: a 4096-point transform of the band-passed
// input each buffer, five traces and a 76-row waterfall in SpectrumBitmap
// (100 x 106). Main thread, at the end of each processing pass while
// SpectrumOn is set.

#include <cstdint>

namespace tarnwell {

class ReceptionEngine;

class SpectrumMonitor {
 public:
  explicit SpectrumMonitor(ReceptionEngine& engine);
  void BuildTables();
  void Update();                    // one buffer of State.SpectrumInput
  void MouseUp(bool leftButton);    // stop / restart

 private:
  ReceptionEngine& e_;
  double cos_[2048] = {};
  double sin_[2048] = {};
  int reverse_[4096] = {};
  double window_[4096] = {};
  double re_[4096] = {};
  double im_[4096] = {};
  double levels_[4096] = {};
  double traces_[5][100] = {};
  int waterfall_[100][76] = {};
};

}  // namespace tarnwell
