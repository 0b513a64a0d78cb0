# Storage engine sources: list each file explicitly.
target_sources(tarnwell_engine PRIVATE
  src/storage/AutoSave.cpp
  src/storage/DataFile.cpp
  src/storage/ExportPicture.cpp
  src/storage/ImageExport.cpp
  src/storage/PictureWriter.cpp
)
