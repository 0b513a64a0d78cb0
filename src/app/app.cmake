# SPDX-License-Identifier: GPL-3.0-or-later
# Sources of the program.
target_sources(tarnwell PRIVATE
  src/app/main.cpp
  src/app/CommandLine.cpp
)
