# SPDX-License-Identifier: GPL-3.0-or-later
# Window tests of the program: the main window, the option parser.
tarnwell_add_qtest(tarnwell_main_window_test tests/app/MainWindowTest.cpp tests/app/MainWindowHarness.h)
# The program's option parser lives with main.cpp, outside the window library.
tarnwell_add_qtest(tarnwell_command_line_test tests/app/CommandLineTest.cpp src/app/CommandLine.cpp)
# Termination signals turned into an event-loop request.
tarnwell_add_qtest(tarnwell_shutdown_signals_test tests/app/ShutdownSignalsTest.cpp)
# Unattended running: lost audio shown, a failed device started again, ending on a signal.
tarnwell_add_qtest(tarnwell_unattended_test tests/app/UnattendedTest.cpp)
# Every dialog's layout in Japanese and in English.
tarnwell_add_qtest(tarnwell_dialog_layout_test tests/app/DialogLayoutTest.cpp)
# The main window with files: start-up data file, the chooser, the export dialogs.
tarnwell_add_qtest(tarnwell_main_window_files_test tests/app/MainWindowFilesTest.cpp)
# The schedule window following a schedule (with hamlib's dummy rig when installed).
tarnwell_add_qtest(tarnwell_schedule_window_test tests/app/ScheduleWindowTest.cpp)
