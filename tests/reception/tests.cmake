# SPDX-License-Identifier: GPL-3.0-or-later
# Reception engine tests.
target_sources(tarnwell_engine_tests PRIVATE
  tests/reception/CaptureCycleTest.cpp
  tests/reception/CaptureReaderTest.cpp
  tests/reception/ChainEquivalenceTest.cpp
  tests/reception/DemodulatorTest.cpp
  tests/reception/InputChoiceTest.cpp
  tests/reception/LineAssemblerTest.cpp
  tests/reception/DecodeTest.cpp
  tests/reception/DecodePicturesTest.cpp
  tests/reception/ReceiverStateTest.cpp
  tests/reception/RecordingReaderTest.cpp
  tests/reception/ResampleQualityTest.cpp
  tests/reception/RobustReceptionTest.cpp
  tests/reception/RobustPathsTest.cpp
  tests/reception/MistunedReceiverTest.cpp
  tests/reception/HfChannelTest.cpp
  tests/reception/RobustMeasuresTest.cpp
  tests/reception/ClockEvidenceTest.cpp
  tests/reception/ChartFrontEndTest.cpp
  tests/reception/ToneDetectorTest.cpp
)
