#include "archive/lzss_fast_loop.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace archive::lzss {

namespace {

constexpr std::size_t kWord = 8;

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

}  // namespace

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
// What remained then: 3.9 / 3.4, random bytes 9.5 (on a 15-core Zen 3
// shared with other work: 3.3-3.6 / 2.3-3.3, random bytes 8-9).
// Tried since, as a multiple of the loop before each change (same machine,
// best of alternating runs; pictures / text / random bytes):
// - each flag byte's eight items as one case, a function per flag byte (256,
//   by templates) reached through a table, every input offset a constant:
//   1.05 / 0.55 / 0.64; text's flag bytes scatter the indirect jump over
//   all 256 cases and their code fills the instruction cache;
// - references moved as two 16-byte vectors, distances 2 to 15 by the
//   byte: 0.90-0.97 / 1.07 / 1.3; pictures' runs pay for the broadcast;
// - the output's last byte kept in a register for runs, so that a run after
//   a run waits on no store: 0.85 / 0.88 / 0.86, more work on every item
//   than the store forwarding it saves;
// - a loop for the first 4128 output bytes that checks for references
//   reaching before the output's start, and one after it that need not:
//   1.0 / 1.05-1.2 / 1.3; kept;
// - blocks of 4 KiB output, each decoded with runs chosen by masks or, after
//   a block with few runs, by a branch: 1.0-1.05 / 1.1-1.3 / 1.0, once
//   consecutive all-literal groups went round a loop of their own (without
//   it, random bytes fell to 0.55); kept.
// Once this many bytes are out, every reference (4096 back at most) and the
// loop's over-long loads behind it stay inside the output.
constexpr std::uint64_t kFarEnough = kRingSize + 4 * kWord;

// Decodes groups while the output has not passed blockEnd and the margins
// allow; counts the runs (references of distance 1) into `runs`. With
// kRunsByMask a run and a copy take one path, the choice made by masks, as
// pictures mix them at random; without, a run takes a branch of its own,
// which costs less where runs are rare, as in text.
template <bool kNearStart, bool kRunsByMask>
Cursor Groups(Cursor at, const std::uint8_t* const inEnd, const std::uint8_t* const outEnd,
              const std::uint8_t* const blockEnd, std::size_t& runs) {
  const std::uint8_t* in = at.in;
  std::uint8_t* out = at.out;
  // How many output bytes lie before a point of this call's output: its
  // address less that of the output's first byte, as integers (the first
  // byte itself may be long gone from memory).
  const std::uintptr_t origin = reinterpret_cast<std::uintptr_t>(out) - at.produced;
  const auto producedAt = [origin](const std::uint8_t* point) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(point) - origin);
  };
  // A group may start at or before these: then its input and output, and
  // the stray bytes around them, stay inside the margins.
  const std::uint8_t* const inLimit = inEnd - kFastInputMargin;
  const std::uint8_t* const outLimit = std::min<const std::uint8_t*>(outEnd - kFastOutputMargin, blockEnd);

  // Near the start, the loop stops once the output is far enough along for
  // no reference to reach before it.
  std::size_t runCount = 0;
  while (in <= inLimit && out <= outLimit && (!kNearStart || producedAt(out) < kFarEnough)) {
    const unsigned flags = *in++;
    if (flags == 0xFF) {
      // Eight literals, as incompressible data is; such groups come one
      // after another, and go round a loop of their own.
      for (;;) {
        std::memcpy(out, in, 8);
        in += 8;
        out += 8;
        if (in > inLimit || out > outLimit || *in != 0xFF) break;
        ++in;
      }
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

      const std::size_t p = Position(in);
      const std::size_t n = Length(in);
      in += 2;
      const std::uint64_t done = producedAt(out);
      const std::size_t distance = Distance(done, p);
      if (!kRunsByMask && distance == 1) {
        ++runCount;
        const std::uint64_t runWord = 0x0101010101010101ull * out[-1];
        Store64(out, runWord);
        Store64(out + kWord, runWord);
        Store64(out + 2 * kWord, runWord);
        out += n;
        continue;
      }
      // Rare references go by the byte: distances of 2 to 7, whose pattern
      // is shorter than a word, and near the start those that reach close
      // to or before the output's start.
      if ((distance - 2 < kWord - 2) | (kNearStart && distance + 3 * kWord > done)) {
        CopyReference(out, done, distance, n);
        out += n;
        continue;
      }
      // A reference 8 or more back moves three words, each reading only
      // final bytes (the second and third may read what the first and
      // second stored).
      if (!kRunsByMask) {
        const std::uint8_t* const from = out - distance;
        Store64(out, Load64(from));
        Store64(out + kWord, Load64(from + kWord));
        Store64(out + 2 * kWord, Load64(from + 2 * kWord));
        out += n;
        continue;
      }
      // Chosen by masks, a run stores its byte as three words instead of
      // the copy's, whose loads are pointed at older bytes so they wait on
      // no store (a word loaded across the last item's stores would).
      runCount += distance == 1;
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
  runs = runCount;
  return {in, out, producedAt(out)};
}

Cursor DecodeGroups(Cursor at, const std::uint8_t* const inEnd, const std::uint8_t* const outEnd) {
  assert(inEnd - at.in >= static_cast<std::ptrdiff_t>(kFastInputMargin));
  assert(outEnd - at.out >= static_cast<std::ptrdiff_t>(kFastOutputMargin));
  std::size_t runs = 0;
  if (at.produced < kFarEnough) at = Groups<true, true>(at, inEnd, outEnd, outEnd, runs);
  // Blocks of output, each decoded the way the last one's runs favour: by
  // masks after a block with a run in every 64 bytes or more.
  constexpr std::size_t kBlock = 4096;
  bool masks = true;
  for (;;) {
    const Cursor before = at;
    const std::uint8_t* const blockEnd =
        outEnd - at.out > static_cast<std::ptrdiff_t>(kBlock) ? at.out + kBlock : outEnd;
    at = masks ? Groups<false, true>(at, inEnd, outEnd, blockEnd, runs)
               : Groups<false, false>(at, inEnd, outEnd, blockEnd, runs);
    if (at.in == before.in) return at;
    masks = runs >= kBlock / 64;
  }
}

}  // namespace archive::lzss
