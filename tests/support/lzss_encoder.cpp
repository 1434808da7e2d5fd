#include <array>

#include "archive/lzss_format.h"
#include "tests/support/archive_builder.h"

namespace fixture {

namespace {

constexpr std::size_t kRing = archive::lzss::kRingSize;
constexpr std::size_t kMask = archive::lzss::kRingMask;
using archive::lzss::kMaxMatch;
using archive::lzss::kMinMatch;

// How many bytes of data[at..] a reference to ring position p would
// reproduce. The copy writes as it reads, so where it reaches the write
// position r it reads bytes of this same copy: those are data's own.
std::size_t MatchLength(const std::array<std::uint8_t, kRing>& ring, std::size_t r, std::size_t p, const Bytes& data,
                        std::size_t at) {
  const std::size_t limit = std::min(kMaxMatch, data.size() - at);
  std::size_t n = 0;
  for (; n < limit; ++n) {
    const std::size_t q = (p + n) & kMask;
    const std::size_t written = (q - r) & kMask;  // offset of q within this copy's writes
    const std::uint8_t c = written < n ? data[at + written] : ring[q];
    if (c != data[at + n]) break;
  }
  return n;
}

}  // namespace

Bytes LzssEncode(const Bytes& data) {
  std::array<std::uint8_t, kRing> ring{};
  std::size_t r = kRing - kMaxMatch;
  Bytes out;
  std::size_t at = 0;
  while (at < data.size()) {
    const std::size_t flagAt = out.size();
    out.push_back(0);
    for (int bit = 0; bit < 8 && at < data.size(); ++bit) {
      std::size_t best = 0;
      std::size_t bestPos = 0;
      for (std::size_t p = 0; p < kRing && best < kMaxMatch; ++p) {
        const std::size_t n = MatchLength(ring, r, p, data, at);
        if (n > best) {
          best = n;
          bestPos = p;
        }
      }
      if (best >= kMinMatch) {
        out.push_back(static_cast<std::uint8_t>(bestPos & 0xFF));
        out.push_back(static_cast<std::uint8_t>(((bestPos >> 4) & 0xF0) | (best - kMinMatch)));
      } else {
        best = 1;
        out[flagAt] |= static_cast<std::uint8_t>(1u << bit);
        out.push_back(data[at]);
      }
      for (std::size_t k = 0; k < best; ++k) {
        ring[r] = data[at + k];
        r = (r + 1) & kMask;
      }
      at += best;
    }
  }
  return out;
}

}  // namespace fixture
