# SPDX-License-Identifier: GPL-3.0-or-later
# Engine tests of the command-line decoder's runs (threads, standard input).
target_sources(tarnwell_engine_tests PRIVATE
  tests/app/DecodeRunTest.cpp
  tests/app/StationRunTest.cpp
  src/app/StationOptions.cpp
)
