# Test support sources.
target_sources(tarnwell_test_support PRIVATE
  tests/support/FaxSignalGenerator.cpp
  tests/support/TestSupport.cpp
)
target_compile_definitions(tarnwell_test_support PRIVATE TARNWELL_SHARED_DIR="${CMAKE_SOURCE_DIR}/../shared")
