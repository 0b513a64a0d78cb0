# SPDX-License-Identifier: GPL-3.0-or-later
# Audio over the network (UDP from SDR programs): plain C++ and sockets.
target_sources(tarnwell_engine PRIVATE
  src/netaudio/UdpAudioReceiver.cpp
  src/netaudio/UdpAudioSource.cpp
)
