# SPDX-License-Identifier: GPL-3.0-or-later
# Test sources of the receiver control.
target_sources(tarnwell_engine_tests PRIVATE
  tests/rig/RigctlClientTest.cpp
)
