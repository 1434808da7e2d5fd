# The two commands of the README, and the steps they are made of.
BUILD_DIR := build
ASAN_DIR := build-asan
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build test test-asan bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR)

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

# Benchmarks, never part of the tests: the decoder and the sample expansion
# alone, then whole conversions timed against other programs doing the same.
bench: build
	python3 bench/compare_conversions.py $(BUILD_DIR)/bin

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
