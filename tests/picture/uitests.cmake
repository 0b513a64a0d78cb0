# SPDX-License-Identifier: GPL-3.0-or-later
# Window tests of the picture seams.
tarnwell_add_qtest(tarnwell_progress_window_test tests/picture/ProgressWindowTest.cpp)
tarnwell_add_qtest(tarnwell_text_painter_window_test tests/picture/TextPainterWindowTest.cpp)
tarnwell_add_qtest(tarnwell_messages_window_test tests/picture/MessagesWindowTest.cpp)
