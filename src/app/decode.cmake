# Sources of the command-line decoder.
target_sources(tarnwell-decode PRIVATE src/app/DecodeMain.cpp)
