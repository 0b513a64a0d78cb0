// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Repaints the display bitmap from the line store at the picture's zoom level
// (0: whole store, three to one; 1: two to one; 2: one to one) and origin,
// in the picture's colours. Moves the progress bar in steps of 5 % and lets
// events through after every column; does not show the bitmap. Main thread.

#include "display/ReceivedPicture.h"
#include "picture/Progress.h"

namespace tarnwell {

// Largest origins that keep the shown window inside the store.
constexpr int kLevel1MaxOriginX = 380;
constexpr int kLevel1MaxOriginY = 250;
constexpr int kLevel2MaxOriginX = 1520;
constexpr int kLevel2MaxOriginY = 1000;

void RedrawView(ReceivedPicture& picture, Progress& progress);

}  // namespace tarnwell
