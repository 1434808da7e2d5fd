#pragma once

#include <cstddef>
#include <cstdint>

#include "tests/support/bytes.h"

namespace fixture {

// Inputs like the archives' own, made from a seed so every run measures the
// same bytes.

// 8-bit pixels, 640 to a row: flat areas, gradients, and rows that repeat the
// row above with a few changes, as the game's pictures do.
Bytes ImageLikeData(std::size_t size, std::uint32_t seed);

// Japanese text in code page 932: words of two-byte characters drawn from a
// vocabulary with a few frequent ones, ASCII punctuation and line ends.
Bytes ShiftJisText(std::size_t size, std::uint32_t seed);

// Uniform random bytes: nothing to match.
Bytes RandomBytes(std::size_t size, std::uint32_t seed);

}  // namespace fixture
