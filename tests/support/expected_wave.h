#pragma once

// Test-only: the WAV file the program must make of a sound entry, written
// out field by field from the entry's format, so that every test and fuzz
// target that checks a WAV file checks it against the same bytes.

#include <cstdint>

#include "tests/support/archive_builder.h"
#include "tests/support/bytes.h"

namespace fixture {

// The 44-byte header alone, for a file too large to hold in a test.
Bytes ExpectedWaveHeader(const SoundFormat& format, std::uint32_t n);

// The 44-byte header for n 16-bit samples in `format`, then the n samples:
// one signed sample per code from the program's table, and zeros for the
// samples that the codes do not reach.
Bytes ExpectedWave(const SoundFormat& format, const Bytes& codes, std::uint32_t n);

}  // namespace fixture
