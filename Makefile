# SPDX-License-Identifier: GPL-3.0-or-later
# Thin wrappers over scripts/setup and CMake.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# Seconds per fuzz target: FUZZ_SECONDS for `make fuzz`, the short run in `make test`.
FUZZ_SECONDS ?= 600
FUZZ_TEST_SECONDS ?= 20
FUZZERS = fuzz_data_file fuzz_settings fuzz_decode_options fuzz_recording fuzz_schedule
JOBS ?= $(shell nproc)

.PHONY: setup build run test test-asan test-fuzz fuzz fuzz-build soak bench package quality clean

setup:
	bash scripts/setup

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tarnwell $(ARGS)

# Unit and window tests, the end-to-end test on a private audio server,
# then the engine tests once more under the address and UB sanitizers, then
# a short run of every fuzz target.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-asan
	$(MAKE) test-fuzz

test-asan: setup
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 -DTARNWELL_SANITIZE=ON -DTARNWELL_ENGINE_ONLY=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target tarnwell_engine_tests
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) -L engine

# The parsers under libFuzzer (clang, address and UB sanitizers).
fuzz-build: setup
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWELL_FUZZ=ON -DTARNWELL_ENGINE_ONLY=ON \
		-DTARNWELL_FUZZ_SECONDS=$(FUZZ_TEST_SECONDS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZERS)

test-fuzz: fuzz-build
	cd $(FUZZ_BUILD) && ctest --output-on-failure -L fuzz

# Every target for FUZZ_SECONDS, one after the other; new inputs stay in
# $(FUZZ_BUILD)/corpus, findings beside it.
fuzz: fuzz-build
	@set -e; for f in $(FUZZERS); do \
		bash tests/fuzz/run_fuzzer.sh $(FUZZ_BUILD)/$$f tests/fuzz/corpus/$${f#fuzz_} $(FUZZ_BUILD)/corpus/$${f#fuzz_} $(FUZZ_SECONDS); \
	done

# 24 hours of fax schedule through a pipe into the decoder, as fast as it goes.
SOAK_HOURS ?= 24
soak: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target tarnwell-decode tarnwell_soak_feed
	bash tests/soak/soak.sh $(SOAK_HOURS) $(BUILD)/tarnwell-decode $(BUILD)/tarnwell_soak_feed

bench: build
	./$(BUILD)/tarnwell_bench

# The Debian package, written as $(BUILD)/tarnwell_<version>_<arch>.deb.
package: build
	cmake --build $(BUILD) --target package

# Picture quality of today's chain beside the robust mode, as a table.
quality: build
	./$(BUILD)/tarnwell-quality

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
