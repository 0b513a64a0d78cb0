# Sources of the command-line decoder.
target_sources(tarnwell-decode PRIVATE
  src/app/DecodeMain.cpp
  src/app/DecodeOptions.cpp
  src/app/RecordingDecoder.cpp
)
