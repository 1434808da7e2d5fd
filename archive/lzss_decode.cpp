#include <cstring>

#include "app/Unit1.h"

// The stream describes a 4096-byte ring that starts as zeros (all of it,
// 4078-4095 included, so a hostile stream that reads those early sees zeros)
// and is written from position 4078 on. The decoder keeps no ring: every
// byte written to the ring is also the next output byte, so ring position
// (4078 + k) mod 4096 holds output byte k, the latest such k. A reference to
// position p made when `produced` bytes are out therefore reads the output
// `distance` bytes back, where distance = (4078 + produced - p) mod 4096,
// with 0 meaning a full 4096; when that lies before the output's start, the
// position has never been written and reads a zero.
//
// The loop follows a fast-path-and-tail shape: while a whole flag group (at
// most 17 input bytes, at most 8 x 18 output bytes) is sure to fit in both
// buffers, a group is decoded with no bound checks at all; the last bytes of
// either buffer go through a tail loop that checks before every item, in the
// order the format gives. Nothing is ever written beyond the bytes that the
// stream produces, so bytes it does not produce stay as the caller left them.
//
// Tried and slower (bench/lzss_decode_bench.cpp on image-like, text and
// random data): copying every reference with one 16-byte store and a fix-up
// (it overruns the produced bytes, which the contract forbids, and the fix-up
// costs more than the length branch saves); memcpy with a variable length
// (a library call per reference); and a byte loop for every overlapping
// copy, where filling runs one word at a time wins on image data.

namespace {

constexpr std::size_t kRingSize = 4096;
constexpr std::size_t kRingMask = kRingSize - 1;
constexpr std::size_t kFirstWritePosition = kRingSize - 18;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 18;

// The most one flag group can take and give: the flag byte and eight
// two-byte references; eight references of the longest length.
constexpr std::size_t kMaxGroupInput = 1 + 8 * 2;
constexpr std::size_t kMaxGroupOutput = 8 * kMaxMatch;

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, sizeof v); }
inline std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }
inline std::uint16_t Load16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, sizeof v); }

// How far back in the output a reference to ring position p reads, 1 to 4096.
inline std::size_t Distance(std::size_t produced, std::size_t p) {
  return ((kFirstWritePosition + produced - p - 1) & kRingMask) + 1;
}

// Copies n (3 to 18) bytes to out from `distance` bytes before it, which all
// lie in the output already written. Exactly n bytes are stored.
inline void CopyReference(std::uint8_t* out, std::size_t distance, std::size_t n) {
  const std::uint8_t* from = out - distance;
  if (distance >= 8) {
    // Each 8-byte load lies wholly before the bytes this copy has stored by
    // then, even where source and destination overlap, so it reads only
    // final bytes; the last store may cover bytes again with their own value.
    if (n >= 8) {
      Store64(out, Load64(from));
      if (n > 16) Store64(out + 8, Load64(from + 8));
      Store64(out + n - 8, Load64(from + n - 8));
    } else if (n >= 4) {
      const std::uint32_t head = Load32(from);
      const std::uint32_t tail = Load32(from + n - 4);
      Store32(out, head);
      Store32(out + n - 4, tail);
    } else {
      const std::uint16_t head = Load16(from);
      const std::uint16_t tail = Load16(from + 1);
      Store16(out, head);
      Store16(out + 1, tail);
    }
  } else if (distance == 1) {
    // A run of one byte: the commonest overlap, filled a word at a time.
    const std::uint64_t run = 0x0101010101010101ull * *from;
    if (n >= 8) {
      Store64(out, run);
      if (n > 16) Store64(out + 8, run);
      Store64(out + n - 8, run);
    } else if (n >= 4) {
      Store32(out, static_cast<std::uint32_t>(run));
      Store32(out + n - 4, static_cast<std::uint32_t>(run));
    } else {
      Store16(out, static_cast<std::uint16_t>(run));
      out[2] = *from;
    }
  } else {
    // A short pattern repeated: forwards, one byte at a time, so that each
    // byte read has been written before.
    for (std::size_t k = 0; k < n; ++k) out[k] = from[k];
  }
}

// A reference into ring positions never written (only in the first 4096
// output bytes): zeros for those, then the output from its start on.
void CopyFromUnwritten(std::uint8_t* destination, std::size_t produced, std::size_t distance, std::size_t n) {
  std::uint8_t* const out = destination + produced;
  const std::size_t unwritten = distance - produced;
  const std::size_t zeros = n < unwritten ? n : unwritten;
  std::memset(out, 0, zeros);
  for (std::size_t k = zeros; k < n; ++k) out[k] = destination[k - unwritten];
}

}  // namespace

void TForm1::LzssDecode(const std::uint8_t* source, std::uint8_t* destination, std::size_t packedLength,
                        std::size_t unpackedSize) {
  const std::uint8_t* in = source;
  const std::uint8_t* const inEnd = source + packedLength;
  std::uint8_t* out = destination;
  std::uint8_t* const outEnd = destination + unpackedSize;

  // Fast path. Entry condition, checked once per group: the whole group's
  // input and output fit, so no item inside can reach either end.
  while (static_cast<std::size_t>(inEnd - in) >= kMaxGroupInput &&
         static_cast<std::size_t>(outEnd - out) >= kMaxGroupOutput) {
    unsigned flags = *in++;
    if (flags == 0xFF) {
      // Eight literals, as incompressible data is.
      std::memcpy(out, in, 8);
      in += 8;
      out += 8;
      continue;
    }
    for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
      if (flags & 1) {
        *out++ = *in++;
        continue;
      }
      const std::size_t p = in[0] | ((in[1] & 0xF0u) << 4);
      const std::size_t n = (in[1] & 0x0Fu) + kMinMatch;
      in += 2;
      const std::size_t produced = static_cast<std::size_t>(out - destination);
      const std::size_t distance = Distance(produced, p);
      if (distance <= produced) {
        CopyReference(out, distance, n);
      } else {
        CopyFromUnwritten(destination, produced, distance, n);
      }
      out += n;
    }
  }

  // Tail: every item checked, as the format orders it: input first, then
  // the output's room, then a reference's second byte, then each copied byte.
  while (in < inEnd) {
    unsigned flags = *in++;
    for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
      if (in >= inEnd || out >= outEnd) return;
      if (flags & 1) {
        *out++ = *in++;
        continue;
      }
      if (inEnd - in < 2) return;  // the reference's second byte is missing
      const std::size_t p = in[0] | ((in[1] & 0xF0u) << 4);
      std::size_t n = (in[1] & 0x0Fu) + kMinMatch;
      in += 2;
      const std::size_t room = static_cast<std::size_t>(outEnd - out);
      if (n > room) n = room;
      const std::size_t produced = static_cast<std::size_t>(out - destination);
      const std::size_t distance = Distance(produced, p);
      if (distance <= produced) {
        const std::uint8_t* const from = out - distance;
        for (std::size_t k = 0; k < n; ++k) out[k] = from[k];
      } else {
        CopyFromUnwritten(destination, produced, distance, n);
      }
      out += n;
    }
  }
}
