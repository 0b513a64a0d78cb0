# SPDX-License-Identifier: GPL-3.0-or-later
# Test sources of the schedules.
target_sources(tarnwell_engine_tests PRIVATE
  tests/schedule/ScheduleTest.cpp
  tests/schedule/TransmissionsTest.cpp
)
