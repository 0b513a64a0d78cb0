# SPDX-License-Identifier: GPL-3.0-or-later
# The Qt side of the engine seams: the progress window, message boxes, text
# drawing into bitmaps, the bitmap view, window fonts and the interface language.
target_sources(tarnwell_ui PRIVATE
  src/windowing/BitmapView.cpp
  src/windowing/InterfaceLanguage.cpp
  src/windowing/ProgressWindow.cpp
  src/windowing/QtMessages.cpp
  src/windowing/QtTextPainter.cpp
)
