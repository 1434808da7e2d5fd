#include "tests/support/plain_lzss_decode.h"

#include "archive/lzss_format.h"

namespace fixture {

namespace {

// The whole ring starts as zeros, 4078-4095 included: a hostile stream may
// read those before they are written.
using archive::lzss::kFirstWritePosition;
using archive::lzss::kMinMatch;
using archive::lzss::kRingMask;
using archive::lzss::kRingSize;

}  // namespace

// One flag byte governs the next 8 items, lowest bit first: 1 = a literal
// byte, 0 = a two-byte reference to an absolute ring position (12 bits) and
// a length of 3 to 18. A reference copies byte by byte, so a copy whose
// source reaches the write position repeats the bytes it has just written.
std::size_t PlainLzssDecode(const std::uint8_t* source, std::uint8_t* destination, std::size_t packedLength,
                            std::size_t unpackedSize) {
  std::uint8_t ring[kRingSize] = {};
  std::size_t r = kFirstWritePosition;
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < packedLength) {
    unsigned flags = source[in++];
    for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
      if (in >= packedLength || out >= unpackedSize) return out;
      if (flags & 1) {
        const std::uint8_t c = source[in++];
        destination[out++] = c;
        ring[r] = c;
        r = (r + 1) & kRingMask;
      } else {
        if (packedLength - in < 2) return out;  // the reference's second byte is missing
        const unsigned b0 = source[in];
        const unsigned b1 = source[in + 1];
        in += 2;
        std::size_t p = b0 | ((b1 & 0xF0u) << 4);
        const std::size_t n = (b1 & 0x0Fu) + kMinMatch;
        for (std::size_t k = 0; k < n; ++k) {
          if (out >= unpackedSize) return out;
          const std::uint8_t c = ring[p];
          p = (p + 1) & kRingMask;
          destination[out++] = c;
          ring[r] = c;
          r = (r + 1) & kRingMask;
        }
      }
    }
  }
  return out;
}

}  // namespace fixture
