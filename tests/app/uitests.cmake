# Window tests of the program: the main window, the option parser.
tarnwell_add_qtest(tarnwell_main_window_test tests/app/MainWindowTest.cpp)
# The program's option parser lives with main.cpp, outside the window library.
tarnwell_add_qtest(tarnwell_command_line_test tests/app/CommandLineTest.cpp src/app/CommandLine.cpp)
# Termination signals turned into an event-loop request.
tarnwell_add_qtest(tarnwell_shutdown_signals_test tests/app/ShutdownSignalsTest.cpp)
