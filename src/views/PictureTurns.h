// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plane operations behind the upright view and the XY flip: copies
// between the line store and its work plane, the upright band built from the
// work plane, and the half turn of the received lines. Whole planes of
// 2280 x 1500 levels, without progress; main thread.

#include "picture/LineStore.h"

namespace tarnwell {

// Received lines of the upright band, and the black margin on each side.
constexpr int kUprightBandLines = 1500;
constexpr int kUprightMargin = 390;
// Last first line of the band that keeps it inside the store.
constexpr int kUprightMaxOffset = 780;

void CopyStoreToWorkPlane(LineStore& store);
void CopyWorkPlaneToStore(LineStore& store);

// The upright picture for the band starting at received line `offset`
// (0..780) of the work plane: store line 390 + k holds level k of the band's
// lines, the band's first line at level 1499; every other line is black.
void BuildUpright(LineStore& store, int offset);

// Copies the store into the work plane, then writes lines 0..n-1 back in
// reverse order, each reversed; lines from n on become black.
void FlipLines(LineStore& store, int n);

}  // namespace tarnwell
