# SPDX-License-Identifier: GPL-3.0-or-later
# The English interface. The Japanese texts in the sources are the source
# texts; translations/tarnwell_en.ts holds their English, compiled to .qm at
# build time and built into the window library (":/i18n/tarnwell_en.qm").
# After changing a text: `cmake --build build --target update_translations`
# refreshes the .ts from every source file, then translate what is new.
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)
file(GLOB_RECURSE tarnwell_translated_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
set(tarnwell_ts_files ${CMAKE_SOURCE_DIR}/translations/tarnwell_en.ts)
qt_add_lupdate(tarnwell_ui TS_FILES ${tarnwell_ts_files} SOURCES ${tarnwell_translated_sources}
  OPTIONS -locations none -no-obsolete -silent)
qt_add_lrelease(tarnwell_ui TS_FILES ${tarnwell_ts_files} QM_FILES_OUTPUT_VARIABLE tarnwell_qm_files)
qt_add_resources(tarnwell_ui tarnwell_translations PREFIX /i18n BASE ${CMAKE_CURRENT_BINARY_DIR}
  FILES ${tarnwell_qm_files})
