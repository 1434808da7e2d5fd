#pragma once

#include <cstdint>
#include <vector>

namespace bench {

// A stream that the decoder expands back to `data`, made fast enough for
// benchmark inputs of many megabytes: greedy matches found through hash
// chains over the last 4096 bytes, literals where none of 3 bytes exists.
// It never refers to ring positions that the data has not yet written.
std::vector<std::uint8_t> EncodeLzss(const std::vector<std::uint8_t>& data);

}  // namespace bench
