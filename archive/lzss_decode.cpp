#include "archive/lzss_decoder.h"

#include <algorithm>
#include <cstring>

#include "archive/lzss_format.h"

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
// The loop has a fast path and a tail. While a whole flag group is sure to
// fit in both buffers with room to spare, a group is decoded with no bound
// checks; the last bytes of either buffer go through a tail that checks
// before every item, in the order the format gives. The tail can stop at
// any output byte, inside a flag group or a reference, and go on from there
// at the next call, so an output can be decoded a piece at a time.

namespace {

using archive::lzss::kFirstWritePosition;
using archive::lzss::kMaxMatch;
using archive::lzss::kMinMatch;
using archive::lzss::kRingMask;

// The most one flag group can take and give: the flag byte and eight
// two-byte references; eight references of the longest length.
constexpr std::size_t kMaxGroupInput = 1 + 8 * 2;
constexpr std::size_t kMaxGroupOutput = 8 * kMaxMatch;

// The fast path moves literals as one 8-byte word per run of them and every
// reference as three, so it stores up to 21 bytes past an item's end and
// reads up to 25 input bytes past a group's start. Those stray bytes are
// harmless only because the decoding goes on over them: the fast path runs
// while at least 48 input bytes remain after the group (they produce at
// least 40 bytes, 8 for each 9 even when all are literals) and 32 bytes of
// room remain after the group's output, so the bytes that follow always
// overwrite them before the decoder returns.
constexpr std::size_t kWord = 8;
constexpr std::size_t kFastInputMargin = kMaxGroupInput + 48;
constexpr std::size_t kFastOutputMargin = kMaxGroupOutput + 32;

inline std::uint64_t Load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, sizeof v); }

// Picks a when mask is all ones, b when it is zero.
template <typename T>
inline T Select(T mask, T a, T b) {
  return b ^ ((a ^ b) & mask);
}

// How far back in the output a reference to ring position p reads, 1 to 4096.
inline std::size_t Distance(std::uint64_t produced, std::size_t p) {
  return static_cast<std::size_t>(((kFirstWritePosition + produced - p - 1) & kRingMask) + 1);
}

// Copies n bytes from `distance` back, forwards and one at a time, so that a
// source which overlaps the copy reads the bytes this copy has just written
// and a short pattern repeats.
inline void CopyBytes(std::uint8_t* out, std::size_t distance, std::size_t n) {
  const std::uint8_t* const from = out - distance;
  for (std::size_t k = 0; k < n; ++k) out[k] = from[k];
}

// A reference into ring positions never written (only in the first 4096
// output bytes, which all lie in memory before `out`): zeros for those, then
// the output from its start on.
void CopyFromUnwritten(std::uint8_t* out, std::size_t produced, std::size_t distance, std::size_t n) {
  std::uint8_t* const start = out - produced;
  const std::size_t unwritten = distance - produced;
  const std::size_t zeros = n < unwritten ? n : unwritten;
  std::memset(out, 0, zeros);
  for (std::size_t k = zeros; k < n; ++k) out[k] = start[k - unwritten];
}

// Copies n bytes of a reference `distance` back, `produced` bytes into the
// output, through the ring's never-written zeros where it reaches them.
void CopyReference(std::uint8_t* out, std::uint64_t produced, std::size_t distance, std::size_t n) {
  if (distance <= produced) {
    CopyBytes(out, distance, n);
  } else {
    CopyFromUnwritten(out, static_cast<std::size_t>(produced), distance, n);
  }
}

}  // namespace

namespace archive {

LzssDecoder::LzssDecoder(const std::uint8_t* source, std::size_t packedLength)
    : in_(source), inEnd_(source + packedLength) {}

// Tried on the way here (bench/lzss_decode_bench.cpp, 4 MiB inputs, speed
// as a multiple of the plain ring decoder's on pictures / text):
// - one branch per item on the flag bit, exact copies sized by length
//   branches: 2.9 / 1.5; text mixes literals and references at random, so
//   that branch is mispredicted about every other item;
// - the flag bit chosen by conditional expressions: the compiler turned them
//   back into the same branch;
// - literal or reference chosen per item by masks, two 16-byte moves, every
//   distance under 16 on a branch: 2.7 / 3.5; pictures' runs (distance 1,
//   60% of their references) then took the mispredicted branch;
// - the same with runs also chosen by masks, three 8-byte moves per item:
//   2.6 / 2.2; every literal then paid for a reference's arithmetic and
//   twice the instructions;
// - literals taken a run at a time through the flag bits, but without the
//   all-literal group below: random bytes fell from 9 to 3 times, as the
//   input pointer then waits on each flag byte's load.
// What remains: 3.9 / 3.4, random bytes 9.5.
std::uint8_t* LzssDecoder::Decode(std::uint8_t* out, std::uint8_t* const outEnd, std::uint64_t produced) {
  const std::uint8_t* in = in_;
  const std::uint8_t* const inEnd = inEnd_;
  // How many output bytes lie before a point of this call's output.
  std::uint8_t* const start = out;
  const auto producedAt = [&](const std::uint8_t* at) { return produced + static_cast<std::uint64_t>(at - start); };

  // A reference the last call had to cut at its output's end.
  if (pendingCount_ > 0) {
    const std::size_t n = std::min<std::size_t>(pendingCount_, static_cast<std::size_t>(outEnd - out));
    CopyReference(out, produced, pendingDistance_, n);
    out += n;
    pendingCount_ -= n;
    if (pendingCount_ > 0) return out;
  }

  for (;;) {
    // Fast path. Entry condition, checked once per group: the decoder is
    // between groups and the group's input and output fit with the margins
    // above, so no item can reach either end.
    while (flags_ <= 1 && static_cast<std::size_t>(inEnd - in) >= kFastInputMargin &&
           static_cast<std::size_t>(outEnd - out) >= kFastOutputMargin) {
      const unsigned flags = *in++;
      if (flags == 0xFF) {
        // Eight literals, as incompressible data is.
        std::memcpy(out, in, 8);
        in += 8;
        out += 8;
        continue;
      }
      // Bit k is set where item k is a reference; bit 8 closes the group.
      // Each turn moves the literals before the next reference as one word
      // (at most 8 of them), then decodes that reference.
      unsigned references = (~flags & 0xFFu) | 0x100u;
      unsigned item = 0;
      for (;;) {
        const unsigned next = static_cast<unsigned>(__builtin_ctz(references));
        const unsigned literals = next - item;
        Store64(out, Load64(in));
        in += literals;
        out += literals;
        if (next == 8) break;
        references &= references - 1;
        item = next + 1;

        const std::size_t p = in[0] | ((in[1] & 0xF0u) << 4);
        const std::size_t n = (in[1] & 0x0Fu) + kMinMatch;
        in += 2;
        const std::uint64_t done = producedAt(out);
        const std::size_t distance = Distance(done, p);
        // Rare references go by the byte: distances of 2 to 7, whose pattern
        // is shorter than a word, and those near or before the output's start.
        if ((distance - 2 < kWord - 2) | (distance + 3 * kWord > done)) {
          CopyReference(out, done, distance, n);
          out += n;
          continue;
        }
        // A reference 8 or more back moves three words, each reading only
        // final bytes (the second and third may read what the first and
        // second stored). A run (distance 1) stores its byte as three words
        // instead; it is chosen by masks, as pictures mix runs and copies at
        // random, and its loads are pointed at older bytes so they wait on no
        // store (a word loaded across the last item's stores would).
        const std::uint64_t run = 0 - static_cast<std::uint64_t>(distance == 1);
        const std::uint8_t* const from = out - Select<std::uintptr_t>(run, 3 * kWord, distance);
        const std::uint64_t runWord = (0x0101010101010101ull * out[-1]) & run;
        const std::uint64_t keep = ~run;
        Store64(out, (Load64(from) & keep) | runWord);
        Store64(out + kWord, (Load64(from + kWord) & keep) | runWord);
        Store64(out + 2 * kWord, (Load64(from + 2 * kWord) & keep) | runWord);
        out += n;
      }
    }

    // Tail: one item, checked as the format orders it: input first, then
    // the output's room, then a reference's second byte, then each copied
    // byte. A flag byte carries a marker bit above its eight, so flags_ is
    // 1 once they are used up.
    if (flags_ <= 1) {
      if (in >= inEnd) break;
      flags_ = *in++ | 0x100u;
    }
    if (in >= inEnd) break;
    if (out >= outEnd) {
      in_ = in;
      return out;
    }
    const bool literal = flags_ & 1;
    flags_ >>= 1;
    if (literal) {
      *out++ = *in++;
      continue;
    }
    // A reference whose second byte is missing ends the stream.
    if (inEnd - in < 2) break;
    const std::size_t p = in[0] | ((in[1] & 0xF0u) << 4);
    const std::size_t n = (in[1] & 0x0Fu) + kMinMatch;
    in += 2;
    const std::uint64_t done = producedAt(out);
    const std::size_t distance = Distance(done, p);
    const std::size_t room = static_cast<std::size_t>(outEnd - out);
    const std::size_t now = n < room ? n : room;
    CopyReference(out, done, distance, now);
    out += now;
    if (now < n) {
      pendingDistance_ = distance;
      pendingCount_ = n - now;
      in_ = in;
      return out;
    }
  }
  in_ = inEnd;
  ended_ = true;
  return out;
}

std::uint64_t LzssDecoder::DecodeInPieces(std::uint64_t unpackedSize, std::uint8_t* buffer, std::size_t pieceSize,
                                          const PieceSink& sink) {
  // Each piece is decoded at buffer + kHistory, right after the last bytes
  // of the output so far, which the references may reach.
  std::uint8_t* const piece = buffer + kHistory;
  std::uint64_t produced = 0;
  while (produced < unpackedSize && !ended_) {
    const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(pieceSize, unpackedSize - produced));
    std::uint8_t* const end = Decode(piece, piece + room, produced);
    const std::size_t size = static_cast<std::size_t>(end - piece);
    produced += size;
    if (size > 0 && !sink(piece, size)) break;
    // The next piece goes where this one went; the history moves down to
    // lie right before it.
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(produced, kHistory));
    std::memmove(piece - kept, end - kept, kept);
  }
  return produced;
}

std::size_t LzssDecode(const std::uint8_t* source, std::uint8_t* destination, std::size_t packedLength,
                       std::size_t unpackedSize) {
  LzssDecoder decoder(source, packedLength);
  return static_cast<std::size_t>(decoder.Decode(destination, destination + unpackedSize, 0) - destination);
}

}  // namespace archive
