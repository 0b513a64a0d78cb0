# SPDX-License-Identifier: GPL-3.0-or-later
# Sources of this subsystem: list each file explicitly.
target_sources(tarnwell_ui PRIVATE
  src/storage/AutoSaveDialog.cpp
  src/storage/AutoSaveDialog.h
  src/storage/FileChooserDialog.cpp
  src/storage/FileChooserDialog.h
  src/storage/FolderListWidgets.cpp
  src/storage/FolderListWidgets.h
  src/storage/QtPrinter.cpp
  src/storage/ExportDialog.cpp
)
