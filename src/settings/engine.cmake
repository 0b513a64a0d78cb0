# SPDX-License-Identifier: GPL-3.0-or-later
# Sources of this subsystem: list each file explicitly.
target_sources(tarnwell_engine PRIVATE
  src/settings/IniText.cpp
  src/settings/SettingsFile.cpp
  src/settings/WindowPlacement.cpp
)
