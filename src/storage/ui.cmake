# Sources of this subsystem: list each file explicitly.
target_sources(tarnwell_ui PRIVATE
  src/storage/ExportDialog.cpp
)
