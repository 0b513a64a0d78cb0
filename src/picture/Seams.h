// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window layer as the engine sees it: the progress window, message
// boxes, text drawing into bitmaps and "show this bitmap now". The defaults
// do nothing and answer every question with Yes, so that the decoder and the
// tests run without windows. Main thread only.

#include <functional>

#include "picture/Messages.h"
#include "picture/Progress.h"
#include "picture/TextPainter.h"

namespace tarnwell {

struct Seams {
  Seams();

  // Null arguments fall back to the silent defaults.
  void Set(Progress* progress, Messages* messages, TextPainter* text);

  Progress* ProgressSeam;
  Messages* MessagesSeam;
  TextPainter* TextSeam;
  std::function<void()> ShowDisplay;   // the display bitmap changed
  std::function<void()> ShowSpectrum;  // the spectrum bitmap changed
};

}  // namespace tarnwell
