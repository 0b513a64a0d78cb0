# SPDX-License-Identifier: GPL-3.0-or-later
# Test sources of this subsystem.
tarnwell_add_qtest(tarnwell_detail_settings_test tests/settings/DetailSettingsDialogTest.cpp)
