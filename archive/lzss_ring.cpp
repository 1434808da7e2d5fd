/*
 * Fills a reference that begins before the output's first byte.
 */
#include "archive/lzss_ring.h"

#include <cstring>

namespace archive::lzss {

void CopyFromUnwritten(std::uint8_t* out, std::size_t produced, std::size_t distance, std::size_t n) {
  std::uint8_t* const start = out - produced;
  const std::size_t unwritten = distance - produced;
  const std::size_t zeros = n < unwritten ? n : unwritten;
  std::memset(out, 0, zeros);
  // Must run forwards: with produced 2, distance 5, n 6, out[5] reads start[2], which is out[0],
  // zeroed just above.
  for (std::size_t k = zeros; k < n; ++k) out[k] = start[k - unwritten];
}

}  // namespace archive::lzss
