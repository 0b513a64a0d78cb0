# SPDX-License-Identifier: GPL-3.0-or-later
# View window tests.
tarnwell_add_qtest(tarnwell_view_windows_test tests/views/ViewWindowsTest.cpp)
