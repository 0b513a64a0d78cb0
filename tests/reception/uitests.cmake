# SPDX-License-Identifier: GPL-3.0-or-later
# Test sources of this subsystem.
tarnwell_add_qtest(tarnwell_audio_source_test tests/reception/AudioSourceTest.cpp)
tarnwell_add_qtest(tarnwell_input_device_test tests/reception/InputDeviceDialogTest.cpp)
