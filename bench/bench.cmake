# Benchmark sources.
target_sources(tarnwell_bench PRIVATE bench/ChainBench.cpp)
target_sources(tarnwell_bench PRIVATE bench/CaptureCycleBench.cpp)
target_sources(tarnwell_bench PRIVATE bench/DisplayBench.cpp)
target_sources(tarnwell_bench PRIVATE bench/DecodeBench.cpp src/app/DecodeOptions.cpp src/app/RecordingDecoder.cpp)
target_sources(tarnwell_bench PRIVATE bench/ClearBench.cpp)
target_sources(tarnwell_bench PRIVATE bench/ExportBench.cpp)
