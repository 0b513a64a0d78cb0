# Sources of the program.
target_sources(tarnwell PRIVATE
  src/app/main.cpp
  src/app/CommandLine.cpp
)
