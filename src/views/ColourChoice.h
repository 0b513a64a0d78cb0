// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colour processing dialog as state: the pending palette and inversion
// while the operator chooses, the sample strip drawn from them, and the
// answer written into the picture's colour settings on OK. The dialog window
// mirrors it. Main thread only.

#include <cstdint>

#include "display/ReceivedPicture.h"
#include "picture/Bitmap24.h"
#include "picture/Palette.h"

namespace tarnwell {

class ColourChoice {
 public:
  explicit ColourChoice(ReceivedPicture& picture) : picture_(picture) {}

  // The dialog opens: the pending choice starts from the picture's settings.
  void FormShow();
  // The radio button (1 "モノトーン", 2 "色温度", 3 "ブルーレイ") to check
  // for the pending type; any unknown type shows as monotone.
  int CheckedRadioButton() const;

  void RadioButton1Click() { PendingType = Monotone; }
  void RadioButton2Click() { PendingType = ColorTemperature; }
  void RadioButton3Click() { PendingType = BlueRay; }
  void CheckBox1Click(bool checked) { PendingInvert = checked; }

  // OK: the pending choice becomes the picture's colour settings.
  void Button1Click();
  // Cancel, or the dialog closed by its frame.
  void Button2Click() { Accepted = false; }

  // Fills `strip` with one row per level, strongest (255) at the top, in the
  // pending colours.
  void DrawStrip(Bitmap24& strip) const;

  std::int32_t PendingType = ColorTemperature;
  bool PendingInvert = false;
  // True only after OK in the last showing.
  bool Accepted = false;

 private:
  ReceivedPicture& picture_;
};

}  // namespace tarnwell
