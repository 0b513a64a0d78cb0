# Benchmark sources.
target_sources(tarnwell_bench PRIVATE bench/PlaceholderBench.cpp)
target_sources(tarnwell_bench PRIVATE bench/DecodeBench.cpp src/app/DecodeOptions.cpp src/app/RecordingDecoder.cpp)
