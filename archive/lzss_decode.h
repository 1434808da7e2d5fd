#pragma once

#include <cstddef>
#include <cstdint>

namespace archive {

// TForm1::LzssDecode, which also tells how many bytes it produced, so that a
// caller can zero only the rest of its buffer instead of all of it first.
std::size_t DecodeLzss(const std::uint8_t* source, std::uint8_t* destination, std::size_t packedLength,
                       std::size_t unpackedSize);

}  // namespace archive
