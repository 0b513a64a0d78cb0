# Picture basics tests.
target_sources(tarnwell_engine_tests PRIVATE
  tests/picture/PaletteTest.cpp
)
