# SPDX-License-Identifier: GPL-3.0-or-later
# Engine tests of the command-line programs' runs: the decoder (threads,
# standard input, UDP audio; the UDP runs also call the decoder in-process),
# the station (rigctld, UDP audio, a browser on its page) and whole
# sequences of events through one receiver.
target_sources(tarnwell_engine_tests PRIVATE
  tests/app/ChartOutputTest.cpp
  tests/app/DecodeRunTest.cpp
  tests/app/DecodeUdpTest.cpp
  tests/app/PictureSequencesTest.cpp
  tests/app/StationRunTest.cpp
  tests/app/StationPageBrowserTest.cpp
  src/app/DecodeOptions.cpp
  src/app/RecordingDecoder.cpp
  src/app/StationOptions.cpp
  src/app/StationRun.cpp
)
