# SPDX-License-Identifier: GPL-3.0-or-later
# Engine tests of the command-line decoder's runs (threads, standard input,
# UDP audio; the UDP runs also call the decoder in-process) and of whole
# sequences of events through one receiver.
target_sources(tarnwell_engine_tests PRIVATE
  tests/app/DecodeRunTest.cpp
  tests/app/DecodeUdpTest.cpp
  tests/app/PictureSequencesTest.cpp
  src/app/DecodeOptions.cpp
  src/app/RecordingDecoder.cpp
)
