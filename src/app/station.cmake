# SPDX-License-Identifier: GPL-3.0-or-later
# Sources of the station program.
target_sources(tarnwell-station PRIVATE
  src/app/DecodeOptions.cpp
  src/app/StationMain.cpp
  src/app/StationOptions.cpp
  src/app/StationRun.cpp
)
target_link_libraries(tarnwell-station PRIVATE Threads::Threads)
