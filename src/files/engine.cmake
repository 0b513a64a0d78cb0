# SPDX-License-Identifier: GPL-3.0-or-later
# Files written whole or not at all, and named files opened only when they are
# plain files. The lowest folder: it includes nothing of the others.
target_sources(tarnwell_engine PRIVATE
  src/files/FileWriter.cpp
  src/files/PlainFile.cpp
)
