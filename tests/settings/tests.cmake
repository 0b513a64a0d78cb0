# SPDX-License-Identifier: GPL-3.0-or-later
# Test sources of this subsystem.
target_sources(tarnwell_engine_tests PRIVATE
  tests/settings/SettingsFileTest.cpp
  tests/settings/WindowPlacementTest.cpp
)
