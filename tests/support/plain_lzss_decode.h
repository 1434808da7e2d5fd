#pragma once

#include <cstddef>
#include <cstdint>

namespace fixture {

// The decoder as the format describes it: a 4096-byte ring that starts as
// zeros, written from position 4078, copied through one byte at a time. It is
// the yardstick for the program's own decoder: the benchmarks measure against
// it and the differential test compares every byte with it. Returns the
// number of bytes produced.
std::size_t PlainLzssDecode(const std::uint8_t* source, std::uint8_t* destination, std::size_t packedLength,
                            std::size_t unpackedSize);

}  // namespace fixture
