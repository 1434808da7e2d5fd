# The two commands of the README, and the steps they are made of.
BUILD_DIR := build
ASAN_DIR := build-asan
FUZZ_DIR := build-fuzz
MEMCHECK_DIR := build-memcheck
FUZZ_SECONDS ?= 60
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build run test test-asan windows test-windows fuzz memcheck bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR)

# The desktop tool; it writes its output next to itself, in build/bin/.
run: build
	$(BUILD_DIR)/bin/portemina-conv

# The suite runs twice: as built, and built with AddressSanitizer and
# UndefinedBehaviorSanitizer, where any report fails the test it came from.
test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j 4
	$(MAKE) test-asan

test-asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPORTEMINA_SANITIZE=ON
	cmake --build $(ASAN_DIR)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(ASAN_DIR) --output-on-failure -j 4

# The Windows executable, cross-built with mingw-w64: one static file,
# build-win/portemina-conv.exe. Its tests run it under Wine.
WIN_DIR := build-win
WIN_CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake

windows:
	@scripts/install-deps windows
	cmake -S . -B $(WIN_DIR) $(WIN_CMAKE_FLAGS) -DPORTEMINA_TESTS=OFF
	cmake --build $(WIN_DIR)

test-windows:
	@scripts/install-deps windows-test
	cmake -S . -B $(WIN_DIR) $(WIN_CMAKE_FLAGS) -DPORTEMINA_TESTS=ON
	cmake --build $(WIN_DIR)
	tests/windows/run-tests $(WIN_DIR)

# Every fuzz target for FUZZ_SECONDS each, built with clang, libFuzzer and
# both sanitizers; any finding fails. The seeds come from the test build.
fuzz: build
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DPORTEMINA_FUZZ=ON -DPORTEMINA_SANITIZE=ON -DPORTEMINA_TESTS=OFF
	cmake --build $(FUZZ_DIR)
	fuzz/run-fuzzers $(FUZZ_DIR) $(BUILD_DIR)/bin/portemina_fuzz_seeds $(FUZZ_SECONDS)

# The whole suite once under valgrind, the programs the tests start included;
# any error valgrind reports fails the test it came from.
MEMCHECK := valgrind;--quiet;--error-exitcode=99;--trace-children=yes;--leak-check=full;--errors-for-leak-kinds=definite

memcheck: deps
	cmake -S . -B $(MEMCHECK_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CROSSCOMPILING_EMULATOR=$(MEMCHECK)"
	cmake --build $(MEMCHECK_DIR)
	ctest --test-dir $(MEMCHECK_DIR) --output-on-failure -j 8

# Benchmarks, never part of the tests: the decoder and the sample expansion
# alone, then whole conversions timed against other programs doing the same.
bench: build
	python3 bench/compare_conversions.py $(BUILD_DIR)/bin

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(WIN_DIR) $(FUZZ_DIR) $(MEMCHECK_DIR)
