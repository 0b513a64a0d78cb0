# SPDX-License-Identifier: GPL-3.0-or-later
# Window implementations of the picture seams.
target_sources(tarnwell_ui PRIVATE
  src/picture/BitmapView.cpp
  src/picture/InterfaceLanguage.cpp
  src/picture/ProgressWindow.cpp
  src/picture/QtMessages.cpp
  src/picture/QtTextPainter.cpp
)
