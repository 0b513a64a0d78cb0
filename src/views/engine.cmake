# View engine sources: list each file explicitly.
target_sources(tarnwell_engine PRIVATE
  src/views/RedrawView.cpp
)
