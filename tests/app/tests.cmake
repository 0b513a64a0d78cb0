# SPDX-License-Identifier: GPL-3.0-or-later
# Engine tests of the command-line programs' runs: the decoder (threads,
# standard input) and the station (rigctld, a browser on its page).
target_sources(tarnwell_engine_tests PRIVATE
  tests/app/DecodeRunTest.cpp
  tests/app/StationRunTest.cpp
  tests/app/StationPageBrowserTest.cpp
  src/app/StationOptions.cpp
)
