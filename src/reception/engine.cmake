# SPDX-License-Identifier: GPL-3.0-or-later
# Reception engine sources: list each file explicitly.
target_sources(tarnwell_engine PRIVATE
  src/reception/BufferReadyWake.cpp
  src/reception/CaptureCycle.cpp
  src/reception/CaptureReader.cpp
  src/reception/Demodulator.cpp
  src/reception/DriftTracker.cpp
  src/reception/InputChoice.cpp
  src/reception/LineAssembler.cpp
  src/reception/LineCutter.cpp
  src/reception/PhasingEstimator.cpp
  src/reception/PlainToneDetector.cpp
  src/reception/ReceiverState.cpp
  src/reception/RecordingReader.cpp
  src/reception/RobustLineAssembler.cpp
  src/reception/RobustFrontEnd.cpp
  src/reception/RobustReception.cpp
  src/reception/RobustToneDetector.cpp
  src/reception/SyncBarTracker.cpp
  src/reception/ToneDetector.cpp
)
