# SPDX-License-Identifier: GPL-3.0-or-later
# Storage engine sources: list each file explicitly.
target_sources(tarnwell_engine PRIVATE
  src/storage/AutoSave.cpp
  src/storage/AutoSaveSettings.cpp
  src/storage/ChartRows.cpp
  src/storage/DataFile.cpp
  src/storage/FileChooser.cpp
  src/storage/FolderLists.cpp
  src/storage/Printing.cpp
  src/storage/StorageControls.cpp
  src/storage/ExportPicture.cpp
  src/storage/ImageExport.cpp
  src/storage/PictureWriter.cpp
)
