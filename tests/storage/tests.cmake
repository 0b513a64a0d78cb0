# SPDX-License-Identifier: GPL-3.0-or-later
# Test sources of this subsystem.
target_sources(tarnwell_engine_tests PRIVATE
  tests/storage/AutoSaveTest.cpp
  tests/storage/DataFileTest.cpp
  tests/storage/FileChooserTest.cpp
  tests/storage/PrintingTest.cpp
  tests/storage/StorageControlsTest.cpp
  tests/storage/ExportPictureTest.cpp
  tests/storage/ImageExportTest.cpp
  tests/storage/PictureWriterTest.cpp
  tests/storage/ChartRowsTest.cpp
)
