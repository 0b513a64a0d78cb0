# Test sources of this subsystem.
target_sources(tarnwell_engine_tests PRIVATE
  tests/storage/AutoSaveTest.cpp
  tests/storage/DataFileTest.cpp
  tests/storage/ExportPictureTest.cpp
  tests/storage/ImageExportTest.cpp
  tests/storage/PictureWriterTest.cpp
)
