# Test sources of this subsystem.
tarnwell_add_qtest(tarnwell_main_window_test tests/display/MainWindowTest.cpp)
tarnwell_add_qtest(tarnwell_progress_window_test tests/display/ProgressWindowTest.cpp)
tarnwell_add_qtest(tarnwell_text_painter_window_test tests/display/TextPainterWindowTest.cpp)
tarnwell_add_qtest(tarnwell_messages_window_test tests/display/MessagesWindowTest.cpp)
# The program's option parser lives with main.cpp, outside the window library.
tarnwell_add_qtest(tarnwell_command_line_test tests/app/CommandLineTest.cpp src/app/CommandLine.cpp)
