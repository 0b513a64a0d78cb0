# Test sources of this subsystem.
tarnwell_add_qtest(tarnwell_audio_source_test tests/reception/AudioSourceTest.cpp)
