# The receiver's composition: every subsystem put together, without windows.
target_sources(tarnwell_engine PRIVATE
  src/app/ReceptionEngine.cpp
)
