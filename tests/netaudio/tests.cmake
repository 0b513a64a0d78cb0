# SPDX-License-Identifier: GPL-3.0-or-later
# Network audio tests: UDP over the loopback address.
target_sources(tarnwell_engine_tests PRIVATE
  tests/netaudio/UdpAudioReceiverTest.cpp
)
