# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end tests on the real audio stack.
add_executable(tarnwell_e2e_ramp tests/e2e/RampTool.cpp)
# An SDR program's part: UDP audio sent at a pace; a recording found in a dump.
add_executable(tarnwell_e2e_sdr tests/e2e/SdrTool.cpp)
target_link_libraries(tarnwell_e2e_sdr PRIVATE PkgConfig::SNDFILE)
# Needs the script's sound server, so it is run by the script only.
add_executable(tarnwell_device_change_test tests/e2e/DeviceChangeTest.cpp)
target_link_libraries(tarnwell_device_change_test PRIVATE tarnwell_ui Qt6::Test)
target_include_directories(tarnwell_device_change_test PRIVATE ${CMAKE_SOURCE_DIR}/tests)
# Each part starts its own private server; split so that no test runs long.
foreach(part capture stall settings server sdr station)
  add_test(NAME e2e_pulse_${part}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/pulse_capture_test.sh
      $<TARGET_FILE:tarnwell> $<TARGET_FILE:tarnwell_e2e_ramp> $<TARGET_FILE:tarnwell_audio_source_test>
      $<TARGET_FILE:tarnwell_device_change_test> $<TARGET_FILE:tarnwell_e2e_sdr> $<TARGET_FILE:tarnwell-decode>
      $<TARGET_FILE:tarnwell-make-fax-wav> $<TARGET_FILE:tarnwell-station>)
  set_tests_properties(e2e_pulse_${part} PROPERTIES LABELS e2e TIMEOUT 300 SKIP_RETURN_CODE 77
    ENVIRONMENT "E2E_PARTS=${part}" RESOURCE_LOCK e2e_audio)
endforeach()
foreach(part tone restart sdr)
  add_test(NAME e2e_pipewire_${part}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/pipewire_capture_test.sh
      $<TARGET_FILE:tarnwell> $<TARGET_FILE:tarnwell_e2e_ramp> $<TARGET_FILE:tarnwell_e2e_sdr>
      $<TARGET_FILE:tarnwell-decode> $<TARGET_FILE:tarnwell-make-fax-wav>)
  set_tests_properties(e2e_pipewire_${part} PROPERTIES LABELS e2e TIMEOUT 300 SKIP_RETURN_CODE 77
    ENVIRONMENT "E2E_PARTS=${part}" RESOURCE_LOCK e2e_audio)
endforeach()

# UDP audio from an SDR program, in the program itself: a recording sent on
# the loopback address at four times real time; no sound server needed.
add_test(NAME e2e_udp_program
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/udp_program_test.sh
    $<TARGET_FILE:tarnwell> $<TARGET_FILE:tarnwell_e2e_sdr> $<TARGET_FILE:tarnwell-decode>
    $<TARGET_FILE:tarnwell-make-fax-wav>)
set_tests_properties(e2e_udp_program PROPERTIES LABELS e2e TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# Printing to a private CUPS server with a PDF queue; the script checks the page.
add_executable(tarnwell_print_e2e tests/e2e/PrintTool.cpp)
target_link_libraries(tarnwell_print_e2e PRIVATE tarnwell_ui)
target_include_directories(tarnwell_print_e2e PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_test(NAME e2e_cups_print
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/cups_print_test.sh $<TARGET_FILE:tarnwell_print_e2e>)
set_tests_properties(e2e_cups_print PROPERTIES LABELS e2e TIMEOUT 180 SKIP_RETURN_CODE 77)
