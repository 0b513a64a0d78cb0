# SPDX-License-Identifier: GPL-3.0-or-later
# Renders one installed file at build time, run with cmake -P:
#   MODE=man   INPUT=x.1.scd OUTPUT=x.1.gz  (scdoc, then gzip)
#   MODE=gzip  INPUT=file    OUTPUT=file.gz
# gzip -9n: best compression and no time stamp, so rebuilding gives the same bytes.
cmake_minimum_required(VERSION 3.25)

get_filename_component(outDir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${outDir}")
set(plain "${OUTPUT}.tmp")

if(MODE STREQUAL "man")
  execute_process(COMMAND "${SCDOC}" INPUT_FILE "${INPUT}" OUTPUT_FILE "${plain}"
                  RESULT_VARIABLE status ERROR_VARIABLE message)
  if(NOT status EQUAL 0)
    file(REMOVE "${plain}")
    message(FATAL_ERROR "scdoc could not render ${INPUT}: ${message}")
  endif()
elseif(MODE STREQUAL "gzip")
  configure_file("${INPUT}" "${plain}" COPYONLY)
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()

execute_process(COMMAND "${GZIP}" -9n -c "${plain}" OUTPUT_FILE "${OUTPUT}.part" RESULT_VARIABLE status)
file(REMOVE "${plain}")
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}.part")
  message(FATAL_ERROR "gzip failed on ${INPUT}")
endif()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
