# SPDX-License-Identifier: GPL-3.0-or-later
# Receiver control through the rigctl network protocol.
target_sources(tarnwell_engine PRIVATE
  src/rig/RigctlClient.cpp
  src/rig/RigWorker.cpp
)
