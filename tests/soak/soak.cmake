# SPDX-License-Identifier: GPL-3.0-or-later
# Soak of live decoding from a pipe: `make soak` runs 24 hours of schedule,
# the test below 30 minutes.
add_executable(tarnwell_soak_feed tests/soak/SoakFeed.cpp)
target_link_libraries(tarnwell_soak_feed PRIVATE tarnwell_test_support)
add_test(NAME soak_short
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/soak/soak.sh 0.5 $<TARGET_FILE:tarnwell-decode> $<TARGET_FILE:tarnwell_soak_feed>)
set_tests_properties(soak_short PROPERTIES LABELS soak TIMEOUT 120)
