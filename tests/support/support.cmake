# SPDX-License-Identifier: GPL-3.0-or-later
# Test support sources.
target_sources(tarnwell_test_support PRIVATE
  tests/support/ChainTestSignal.cpp
  tests/support/FaxSignalGenerator.cpp
  tests/support/HfChannel.cpp
  tests/support/PictureQuality.cpp
  tests/support/EngineRun.cpp
  tests/support/ReferenceChain.cpp
  tests/support/TestSupport.cpp
  tests/support/FakeSeams.cpp
  tests/support/ResampleCheck.cpp
  tests/support/ImageReadBack.cpp
  tests/support/SpectrumReference.cpp
  tests/support/WeatherChart.cpp
  tests/support/ChartCorpus.cpp
  tests/support/ChartCorpusPages.cpp
  tests/support/ChartDrawing.cpp
)
target_compile_definitions(tarnwell_test_support PRIVATE TARNWELL_SHARED_DIR="${CMAKE_SOURCE_DIR}/../shared")

# Writes a generated fax transmission as a WAV (trying and measuring the decoder).
add_executable(tarnwell-make-fax-wav tests/support/MakeFaxWav.cpp)
target_link_libraries(tarnwell-make-fax-wav PRIVATE tarnwell_test_support)

# The picture-quality table of today's chain beside the robust mode (make quality).
# It also runs the decoder's own recording path for the charts it writes.
add_executable(tarnwell-quality tests/support/QualityMain.cpp tests/support/QualityCases.cpp tests/support/CorpusCases.cpp
  src/app/DecodeOptions.cpp src/app/RecordingDecoder.cpp)
target_link_libraries(tarnwell-quality PRIVATE tarnwell_test_support)
target_compile_definitions(tarnwell-quality PRIVATE TARNWELL_SHARED_DIR="${CMAKE_SOURCE_DIR}/../shared")

# Passes a recording through the HF channel simulator (trying the receiver by hand).
add_executable(tarnwell-hf-channel tests/support/HfChannelMain.cpp)
target_link_libraries(tarnwell-hf-channel PRIVATE tarnwell_test_support)

# Writes every chart of the picture-quality corpus as a PGM, for looking at them.
add_executable(tarnwell-chart-corpus tests/support/ChartCorpusMain.cpp)
target_link_libraries(tarnwell-chart-corpus PRIVATE tarnwell_test_support)
