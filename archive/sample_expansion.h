#pragma once

#include <cstddef>
#include <cstdint>

namespace archive {

// Writes `count` 16-bit little-endian samples, one per code, to samples,
// which holds byteSize bytes; never more than byteSize / 2 of them.
void ExpandSamples(const std::uint8_t* codes, std::uint8_t* samples, std::size_t count, std::size_t byteSize);

}  // namespace archive
