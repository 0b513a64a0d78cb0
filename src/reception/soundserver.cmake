# SPDX-License-Identifier: GPL-3.0-or-later
# The sound server through libpulse: its sources, and capture on a thread of
# its own. No Qt.
target_sources(tarnwell_soundserver PRIVATE
  src/reception/SoundServerCapture.cpp
  src/reception/SoundServerQuery.cpp
)
