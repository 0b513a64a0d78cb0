# SPDX-License-Identifier: GPL-3.0-or-later
# View engine tests.
target_sources(tarnwell_engine_tests PRIVATE
  tests/views/ColourTest.cpp
  tests/views/RedrawViewTest.cpp
  tests/views/UprightFlipTest.cpp
  tests/views/ZoomPanTest.cpp
)
