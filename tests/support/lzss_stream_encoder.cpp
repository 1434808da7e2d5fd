/*
 * Encodes data as an LZSS stream: a flag byte, then up to eight items, literals or two-byte
 * references. At the start of an item it hashes the next three bytes, walks back through earlier
 * positions with that hash and takes the longest match it meets. Both tables hold positions in the
 * input, which turn into ring positions only when a reference is written.
 */
#include "tests/support/lzss_stream_encoder.h"

#include "archive/lzss_format.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fixture {

namespace {

using archive::lzss::kFirstWritePosition;
using archive::lzss::kMaxMatch;
using archive::lzss::kMinMatch;
using archive::lzss::kRingMask;
using archive::lzss::kRingSize;

// Enough candidates for good matches on image and text data, few enough
// that hundreds of megabytes encode in seconds.
constexpr int kMaxChain = 32;
constexpr unsigned kHashBits = 15;
constexpr std::uint32_t kNone = 0xFFFFFFFF;

unsigned Hash3(const std::uint8_t* p) {
  const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
  return (v * 2654435761u) >> (32 - kHashBits);
}

}  // namespace

Bytes FastLzssEncode(const Bytes& data) {
  std::vector<std::uint32_t> head(std::size_t{1} << kHashBits, kNone);
  std::vector<std::uint32_t> previous(kRingSize, kNone);
  Bytes out;
  out.reserve(data.size() + data.size() / 8 + 16);

  const std::size_t size = data.size();
  auto insert = [&](std::size_t at) {
    // Hash3 reads three bytes, so the last two positions of the input are never entered.
    if (at + kMinMatch > size) return;
    const unsigned h = Hash3(&data[at]);
    // Positions 4096 apart share a slot, so a newer one overwrites an older one's link.
    previous[at & kRingMask] = head[h];
    head[h] = static_cast<std::uint32_t>(at);
  };

  std::size_t at = 0;
  while (at < size) {
    const std::size_t flagAt = out.size();
    out.push_back(0);
    for (int bit = 0; bit < 8 && at < size; ++bit) {
      std::size_t best = 0;
      std::size_t bestDistance = 0;
      const std::size_t limit = std::min(kMaxMatch, size - at);
      if (limit >= kMinMatch) {
        std::uint32_t candidate = head[Hash3(&data[at])];
        for (int chain = 0; chain < kMaxChain && candidate != kNone; ++chain) {
          const std::size_t distance = at - candidate;
          // A distance of exactly 4096 still works, because the decoder reads that ring byte
          // before overwriting it.
          if (distance > kRingSize) break;
          std::size_t n = 0;
          while (n < limit && data[candidate + n] == data[at + n]) ++n;
          if (n > best) {
            best = n;
            bestDistance = distance;
            if (n == limit) break;
          }
          const std::uint32_t next = previous[candidate & kRingMask];
          if (next == kNone || next >= candidate) break;  // the chain has wrapped
          candidate = next;
        }
      }
      if (best >= kMinMatch) {
        // A reference names the ring position `distance` behind the write
        // position, which holds the data byte that far back.
        const std::size_t position = (kFirstWritePosition + at - bestDistance) & kRingMask;
        // At input position 10, distance 4 and length 5 give ring position 4078 + 10 - 4 = 4084
        // (0xFF4), written as 0xF4, 0xF2.
        out.push_back(static_cast<std::uint8_t>(position & 0xFF));
        out.push_back(static_cast<std::uint8_t>(((position >> 4) & 0xF0) | (best - kMinMatch)));
      } else {
        best = 1;
        out[flagAt] |= static_cast<std::uint8_t>(1u << bit);
        out.push_back(data[at]);
      }
      // Positions inside a match are entered too, so that later matches can start there.
      for (std::size_t k = 0; k < best; ++k) insert(at + k);
      at += best;
    }
  }
  return out;
}

}  // namespace fixture
