# SPDX-License-Identifier: GPL-3.0-or-later
# libFuzzer targets over the program's parsers (a build of its own with clang
# and TARNWELL_FUZZ=ON). Each is also a CTest entry that runs it briefly over
# its seed corpus and the inputs that once crashed it.
set(TARNWELL_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzzer runs as a test")

function(tarnwell_add_fuzzer name corpus)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE tarnwell_engine)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_test(NAME ${name}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fuzz/run_fuzzer.sh $<TARGET_FILE:${name}>
      ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${corpus} ${CMAKE_BINARY_DIR}/corpus/${corpus} ${TARNWELL_FUZZ_SECONDS})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 120)
endfunction()

tarnwell_add_fuzzer(fuzz_data_file data_file tests/fuzz/DataFileFuzz.cpp)
tarnwell_add_fuzzer(fuzz_settings settings tests/fuzz/SettingsFuzz.cpp)
tarnwell_add_fuzzer(fuzz_decode_options decode_options tests/fuzz/DecodeOptionsFuzz.cpp src/app/DecodeOptions.cpp)
tarnwell_add_fuzzer(fuzz_recording recording tests/fuzz/RecordingFuzz.cpp)
tarnwell_add_fuzzer(fuzz_schedule schedule tests/fuzz/ScheduleFuzz.cpp)
