# SPDX-License-Identifier: GPL-3.0-or-later
# Sources of this subsystem: list each file explicitly.
target_sources(tarnwell_ui PRIVATE
  src/settings/DetailSettingsDialog.cpp
  src/settings/DetailSettingsDialog.h
  src/settings/UpDown.cpp
  src/settings/UpDown.h
)
