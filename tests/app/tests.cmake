# SPDX-License-Identifier: GPL-3.0-or-later
# Engine tests of the command-line decoder's runs (threads, standard input,
# UDP audio); the UDP runs also call the decoder in-process.
target_sources(tarnwell_engine_tests PRIVATE
  tests/app/DecodeRunTest.cpp
  tests/app/DecodeUdpTest.cpp
  src/app/DecodeOptions.cpp
  src/app/RecordingDecoder.cpp
)
