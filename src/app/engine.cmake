# SPDX-License-Identifier: GPL-3.0-or-later
# The receiver's composition: every subsystem put together, without windows;
# the version text both programs print.
target_sources(tarnwell_engine PRIVATE
  src/app/ReceptionEngine.cpp
  src/app/TerminationRequest.cpp
  src/app/VersionText.cpp
)
