// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small copies of received pictures for the page of charts: each pixel the
// average of the box of pixels it stands for. Any thread.

#include "picture/Bitmap24.h"

namespace tarnwell {

constexpr int kThumbnailMaxSide = 240;

// `picture` shrunk to fit `maxSide` x `maxSide`, keeping its proportions;
// a picture that already fits is copied. Never empty for a non-empty picture.
Bitmap24 Thumbnail(const Bitmap24& picture, int maxSide = kThumbnailMaxSide);

}  // namespace tarnwell
