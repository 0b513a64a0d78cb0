# SPDX-License-Identifier: GPL-3.0-or-later
# Picture basics tests.
target_sources(tarnwell_engine_tests PRIVATE
  tests/picture/PaletteTest.cpp
)
