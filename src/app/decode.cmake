# SPDX-License-Identifier: GPL-3.0-or-later
# Sources of the command-line decoder.
target_sources(tarnwell-decode PRIVATE
  src/app/DecodeMain.cpp
  src/app/BatchDecode.cpp
  src/app/DecodeOptions.cpp
  src/app/RecordingDecoder.cpp
)
target_link_libraries(tarnwell-decode PRIVATE Threads::Threads)
