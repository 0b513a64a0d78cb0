# SPDX-License-Identifier: GPL-3.0-or-later
# The schedule window.
target_sources(tarnwell_ui PRIVATE
  src/station/ScheduleWindow.cpp
  src/station/ScheduleWindow.h
)
