# SPDX-License-Identifier: GPL-3.0-or-later
# Display engine sources: list each file explicitly.
target_sources(tarnwell_engine PRIVATE
  src/display/ReceivedPicture.cpp
  src/display/ReceiveControls.cpp
  src/display/SpectrumMonitor.cpp
  src/display/SweepDisplay.cpp
)
