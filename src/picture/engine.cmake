# SPDX-License-Identifier: GPL-3.0-or-later
# Picture basics: bitmaps, colours, palettes, drawing and the seams of the
# window layer. Everything else builds on these; they include nothing above.
target_sources(tarnwell_engine PRIVATE
  src/picture/Bitmap24.cpp
  src/picture/Draw.cpp
  src/picture/Palette.cpp
  src/picture/Seams.cpp
  src/picture/UiText.cpp
)
