# SPDX-License-Identifier: GPL-3.0-or-later
# Broadcast schedules: the tolerant reader, the transmissions of a day, the
# names of pictures by slot.
target_sources(tarnwell_engine PRIVATE
  src/schedule/Schedule.cpp
  src/schedule/TolerantXml.cpp
  src/schedule/Transmissions.cpp
  src/schedule/UtcTime.cpp
)
