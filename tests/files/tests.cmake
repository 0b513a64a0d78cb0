# SPDX-License-Identifier: GPL-3.0-or-later
# Tests of the file writer and the plain-file opening.
target_sources(tarnwell_engine_tests PRIVATE
  tests/files/FileWriterTest.cpp
)
