# SPDX-License-Identifier: GPL-3.0-or-later
# View window sources: list each file explicitly.
target_sources(tarnwell_ui PRIVATE
  src/views/ColourDialog.cpp
  src/views/ColourDialog.h
  src/views/DisplayMouse.cpp
)
