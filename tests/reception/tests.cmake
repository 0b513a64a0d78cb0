# Reception engine tests.
target_sources(tarnwell_engine_tests PRIVATE
  tests/reception/ReceiverStateTest.cpp
)
