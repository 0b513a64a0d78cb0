# SPDX-License-Identifier: GPL-3.0-or-later
# The README's pictures can still be retaken: scripts/screenshots runs into a
# scratch folder (needs Xvfb; skipped without it).
add_test(NAME docs_screenshots
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/docs/screenshots_test.sh ${CMAKE_SOURCE_DIR}/scripts/screenshots ${CMAKE_BINARY_DIR})
set_tests_properties(docs_screenshots PROPERTIES LABELS ui TIMEOUT 120 SKIP_RETURN_CODE 77)
