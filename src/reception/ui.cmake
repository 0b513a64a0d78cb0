# Sources of this subsystem: list each file explicitly.
target_sources(tarnwell_ui PRIVATE
  src/reception/FileAudioSource.cpp
  src/reception/QtAudioSource.cpp
)
