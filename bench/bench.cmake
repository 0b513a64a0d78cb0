# Benchmark sources.
target_sources(tarnwell_bench PRIVATE bench/PlaceholderBench.cpp)
