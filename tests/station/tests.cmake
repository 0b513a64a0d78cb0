# SPDX-License-Identifier: GPL-3.0-or-later
# Test sources of following a schedule and the page of charts.
target_sources(tarnwell_engine_tests PRIVATE
  tests/station/ChartPageTest.cpp
  tests/station/ScheduleControlsTest.cpp
  tests/station/ScheduleFollowerTest.cpp
)
