# View engine tests.
target_sources(tarnwell_engine_tests PRIVATE
  tests/views/RedrawViewTest.cpp
)
