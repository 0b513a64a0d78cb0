# SPDX-License-Identifier: GPL-3.0-or-later
# Following a schedule, and the page of received charts.
target_sources(tarnwell_engine PRIVATE
  src/station/ChartPage.cpp
  src/station/ScheduleControls.cpp
  src/station/ScheduleFollower.cpp
  src/station/Thumbnail.cpp
)
