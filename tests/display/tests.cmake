# SPDX-License-Identifier: GPL-3.0-or-later
# Display engine tests.
target_sources(tarnwell_engine_tests PRIVATE
  tests/display/ReceiveControlsTest.cpp
  tests/display/SpectrumMonitorTest.cpp
  tests/display/SweepDisplayTest.cpp
)
