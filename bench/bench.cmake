# SPDX-License-Identifier: GPL-3.0-or-later
# Benchmark sources.
target_sources(tarnwell_bench PRIVATE bench/ChainBench.cpp)
target_sources(tarnwell_bench PRIVATE bench/CaptureCycleBench.cpp)
target_sources(tarnwell_bench PRIVATE bench/DisplayBench.cpp)
target_sources(tarnwell_bench PRIVATE bench/DecodeBench.cpp src/app/BatchDecode.cpp src/app/DecodeOptions.cpp src/app/RecordingDecoder.cpp)
target_sources(tarnwell_bench PRIVATE bench/ClearBench.cpp)
target_sources(tarnwell_bench PRIVATE bench/ViewBench.cpp)
target_sources(tarnwell_bench PRIVATE bench/DataFileBench.cpp)
target_sources(tarnwell_bench PRIVATE bench/DecodeRatesBench.cpp)
target_link_libraries(tarnwell_bench PRIVATE Threads::Threads)
target_sources(tarnwell_bench PRIVATE bench/PrintBench.cpp)
target_sources(tarnwell_bench PRIVATE bench/RobustBench.cpp)
target_sources(tarnwell_bench PRIVATE bench/ExportBench.cpp)
