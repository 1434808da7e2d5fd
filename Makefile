# The two commands of the README, and the steps they are made of. Each build
# folder is a preset of CMakePresets.json: build/ (default), build-asan/,
# build-win/ (windows, windows-test), build-fuzz/ and build-memcheck/.
FUZZ_SECONDS ?= 60
# The one version number is the CMake project's.
VERSION := $(shell sed -n 's/^project.portemina_conv VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# Builds and release archives carry the commit's time, so that the same
# commit always packs to the same bytes; an export without a repository
# holds it in a file (scripts/dist/source-date).
export SOURCE_DATE_EPOCH ?= $(shell scripts/dist/source-date .)

.PHONY: all deps build run test test-asan windows test-windows fuzz memcheck bench bench-windows dist clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake --preset default
	cmake --build --preset default

# The desktop tool; it writes its output next to itself, in build/bin/.
run: build
	build/bin/portemina-conv

# The suite runs twice: as built, and built with AddressSanitizer and
# UndefinedBehaviorSanitizer, where any report fails the test it came from.
test: build
	ctest --preset default
	$(MAKE) test-asan

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

# The Windows executable, cross-built with mingw-w64: one static file,
# build-win/portemina-conv.exe. Its tests run it under Wine.
windows:
	@scripts/install-deps windows
	cmake --preset windows
	cmake --build --preset windows

test-windows:
	@scripts/install-deps windows-test
	cmake --preset windows-test
	cmake --build --preset windows-test
	tests/windows/run-tests build-win

# Every fuzz target for FUZZ_SECONDS each, built with clang, libFuzzer and
# both sanitizers; any finding fails. The seeds come from the test build.
fuzz: build
	cmake --preset fuzz
	cmake --build --preset fuzz
	fuzz/run-fuzzers build-fuzz build/bin/portemina_fuzz_seeds $(FUZZ_SECONDS)

# The whole suite once under valgrind, the programs the tests start included;
# any error valgrind reports fails the test it came from.
memcheck: deps
	cmake --preset memcheck
	cmake --build --preset memcheck
	ctest --preset memcheck

# Benchmarks, never part of the tests: the decoder and the sample expansion
# alone, then whole conversions timed against other programs doing the same;
# then the Windows build under Wine, driven through its window, against a
# Windows I/O floor.
bench: build
	python3 bench/compare_conversions.py build/bin
	$(MAKE) bench-windows

bench-windows:
	@scripts/install-deps windows-test
	cmake --preset windows-test
	cmake --build --preset windows-test
	bench/windows/run-bench build-win

# The release archives a player downloads, in dist/: the Windows zip and the
# Linux tarball (its program built in a Debian 11 root) with their
# SHA256SUMS, packed again from an export of the sources at another path to
# see that they are the same bytes, then unpacked into fresh folders and
# tried there as a user would. The Debian roots (about 1.1 GB) are kept
# outside the tree, in DIST_CACHE; a missing one is made again, so deleting
# them refreshes them.
DIST_CACHE ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/portemina-conv
dist: build
	@scripts/install-deps windows-test dist
	cmake --preset windows-test
	cmake --build --preset windows-test
	scripts/dist/make-dist $(VERSION) build-win dist "$(DIST_CACHE)"
	tests/dist/run-tests dist $(VERSION) build build-win "$(DIST_CACHE)"

clean:
	rm -rf build build-asan build-win build-fuzz build-memcheck dist
