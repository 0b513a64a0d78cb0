# Test sources of this subsystem.
target_sources(tarnwell_engine_tests PRIVATE
  tests/settings/SettingsFileTest.cpp
)
