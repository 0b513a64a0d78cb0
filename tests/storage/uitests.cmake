# SPDX-License-Identifier: GPL-3.0-or-later
# Test sources of this subsystem.
tarnwell_add_qtest(tarnwell_file_dialogs_test tests/storage/FileDialogsTest.cpp)
tarnwell_add_qtest(tarnwell_export_dialog_test tests/storage/ExportDialogTest.cpp)
