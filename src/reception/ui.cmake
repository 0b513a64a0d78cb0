# SPDX-License-Identifier: GPL-3.0-or-later
# Sources of this subsystem: list each file explicitly.
target_sources(tarnwell_ui PRIVATE
  src/reception/DeviceChangeNotice.cpp
  src/reception/DeviceChangeNotice.h
  src/reception/FileAudioSource.cpp
  src/reception/InputDeviceDialog.cpp
  src/reception/InputDeviceDialog.h
)
