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

// What was tried on the way to these loops, and how it measured: bench/notes.md.

// Once this many bytes are out, every reference (4096 back at most) and the
// loop's over-long loads behind it stay inside the output.
constexpr std::uint64_t kFarEnough = kRingSize + 4 * kWord;

// Eight literals a group, as incompressible data is: such groups come one
// after another, and go round a loop of their own while the margins allow.
[[gnu::always_inline]] inline void LiteralGroups(const std::uint8_t*& in, std::uint8_t*& out,
                                                 const std::uint8_t* inLimit, const std::uint8_t* outLimit) {
  for (;;) {
    std::memcpy(out, in, 8);
    in += 8;
    out += 8;
    if (in > inLimit || out > outLimit || *in != 0xFF) break;
    ++in;
  }
}

// Decodes the reference whose two bytes are at `item` into the output at
// `out`, `done` bytes along, counting a run (distance 1) into `runCount`;
// returns the output's end after it. Its stores may reach up to 21 bytes
// further, as the fast loop allows.
template <bool kNearStart, bool kRunsByMask>
[[gnu::always_inline]] inline std::uint8_t* Reference(const std::uint8_t* item, std::uint8_t* out, std::uint64_t done,
                                                      std::size_t& runCount) {
  const std::size_t n = Length(item);
  const std::size_t distance = Distance(done, Position(item));
  if (!kRunsByMask && distance == 1) {
    ++runCount;
    const std::uint64_t runWord = 0x0101010101010101ull * out[-1];
    Store64(out, runWord);
    Store64(out + kWord, runWord);
    Store64(out + 2 * kWord, runWord);
    return out + n;
  }
  // Rare references go by the byte: distances of 2 to 7, whose pattern
  // is shorter than a word, and near the start those that reach close
  // to or before the output's start.
  if ((distance - 2 < kWord - 2) | (kNearStart && distance + 3 * kWord > done)) {
    CopyReference(out, done, distance, n);
    return out + n;
  }
  // A reference 8 or more back moves three words, each reading only
  // final bytes (the second and third may read what the first and
  // second stored).
  if (!kRunsByMask) {
    const std::uint8_t* const from = out - distance;
    Store64(out, Load64(from));
    Store64(out + kWord, Load64(from + kWord));
    Store64(out + 2 * kWord, Load64(from + 2 * kWord));
    return out + n;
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
  return out + n;
}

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
      LiteralGroups(in, out, inLimit, outLimit);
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

      out = Reference<kNearStart, kRunsByMask>(in, out, producedAt(out), runCount);
      in += 2;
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
