# SPDX-License-Identifier: GPL-3.0-or-later
# View engine sources: list each file explicitly.
target_sources(tarnwell_engine PRIVATE
  src/views/ColourChoice.cpp
  src/views/PictureTurns.cpp
  src/views/RedrawView.cpp
  src/views/ViewControls.cpp
)
