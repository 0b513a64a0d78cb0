# SPDX-License-Identifier: GPL-3.0-or-later
# Window tests of the seams' Qt implementations.
tarnwell_add_qtest(tarnwell_progress_window_test tests/windowing/ProgressWindowTest.cpp)
tarnwell_add_qtest(tarnwell_text_painter_window_test tests/windowing/TextPainterWindowTest.cpp)
tarnwell_add_qtest(tarnwell_messages_window_test tests/windowing/MessagesWindowTest.cpp)
# The English catalogue against the sources (needs the translation tool).
tarnwell_add_qtest(tarnwell_translations_test tests/windowing/TranslationsTest.cpp)
set_property(TEST tarnwell_translations_test APPEND PROPERTY ENVIRONMENT
  "TARNWELL_SOURCE_DIR=${CMAKE_SOURCE_DIR};TARNWELL_LUPDATE=$<TARGET_FILE:Qt6::lupdate>")
