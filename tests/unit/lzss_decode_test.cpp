/*
 * Feeds hand-made LZSS streams, and streams from the fixture's encoder, to the decoder through
 * fixture::LzssDecode and compares the output byte for byte. Unproduced bytes keep a fill value,
 * so the comparison also shows where the output stopped. In the streams a flag byte is read from
 * its lowest bit up: a set bit announces a literal, a clear one a two-byte reference into a
 * 4096-byte ring.
 */
#include <gtest/gtest.h>

#include <random>

#include "archive/lzss_decoder.h"
#include "tests/support/archive_builder.h"
#include "tests/support/whole_stream_decode.h"

namespace {

using fixture::Bytes;
using fixture::Concat;

constexpr std::uint8_t kUntouched = 0xAA;

// Decodes into a buffer one byte larger than unpackedSize, prefilled, so a
// test sees both what was produced and that nothing was written past the end.
Bytes Decode(const Bytes& stream, std::size_t unpackedSize, std::size_t packedLength) {
  Bytes out(unpackedSize + 1, kUntouched);
  // The returned count is not used here: output that ends early shows as kUntouched bytes in the
  // result.
  fixture::LzssDecode(stream.data(), out.data(), packedLength, unpackedSize);
  EXPECT_EQ(out.back(), kUntouched) << "wrote past unpackedSize";
  out.pop_back();
  return out;
}

Bytes Repeat(std::uint8_t byte, std::size_t n) { return Bytes(n, byte); }

// Twenty literals fill ring positions 4078-4095 and then 0 and 1.
Bytes TwentyLiterals() {
  // Gives two full groups, 'a' to 'p', at positions 4078 to 4093. The row that uses them adds 'q'
  // to 't' under flag 0x0F, so its reference to position 4095 reads 'r' there, then 's' and 't' at
  // 0 and 1.
  Bytes s = {0xFF};
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<std::uint8_t>('a' + i));
  s.push_back(0xFF);
  for (int i = 8; i < 16; ++i) s.push_back(static_cast<std::uint8_t>('a' + i));
  return s;
}

struct StreamCase {
  const char* what;
  Bytes stream;
  std::size_t unpackedSize;
  Bytes expected;  // then kUntouched up to unpackedSize
};

TEST(LzssDecode, EdgeStreams) {
  // In {0x01, 'A', 0xEE, 0xFF} the literal 'A' lands at ring position 4078. The reference's
  // position is 0xEE plus the second byte's high four bits as 0xF00, which is 0xFEE or 4078; its
  // length is the low four bits plus 3, here 18. The copy therefore reads bytes it has just
  // written, and 19 A's come out.
  const StreamCase cases[] = {
      {"a literal group copies its 8 bytes", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"position 0 length 18 reads the zero-filled ring", {0x00, 0x00, 0x0F}, 18, Repeat(0, 18)},
      {"ring positions 4078-4095 read as zeros before they are written", {0x00, 0xF0, 0xF3}, 6, Repeat(0, 6)},
      {"a copy reaching the write position repeats the byte", {0x01, 'A', 0xEE, 0xFF}, 19, Repeat('A', 19)},
      {"a copy one behind repeats a pattern", {0x03, 'x', 'y', 0xEE, 0xF2}, 7, {'x', 'y', 'x', 'y', 'x', 'y', 'x'}},
      {"position 4095 wraps to 0 and 1", Concat({TwentyLiterals(), {0x0F, 'q', 'r', 's', 't', 0xFF, 0xF0}}), 23,
       Concat({fixture::ToBytes("abcdefghijklmnopqrst"), fixture::ToBytes("rst")})},
      {"input ending inside a flag group stops there", {0xFF, 'a', 'b'}, 8, {'a', 'b'}},
      {"input ending inside a reference stops before it", {0x01, 'x', 0x00}, 8, {'x'}},
      {"input ending after a whole group reads no further flag",
       {0xFF, 1, 2, 3, 4, 5, 6, 7, 8},
       12,
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"output stops at unpackedSize inside literals", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, 5, {1, 2, 3, 4, 5}},
      {"output stops at unpackedSize inside a copy", {0x01, 'A', 0xEE, 0xFF}, 4, Repeat('A', 4)},
      {"an empty stream produces nothing", {}, 4, {}},
      {"unpackedSize 0 produces nothing", {0xFF, 1, 2}, 0, {}},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes expected = c.expected;
    expected.resize(c.unpackedSize, kUntouched);
    EXPECT_EQ(Decode(c.stream, c.unpackedSize, c.stream.size()), expected);
  }
}

TEST(LzssDecode, ReadsNoFurtherThanPackedLength) {
  // The bytes after packedLength would be literals; they must not be read.
  const Bytes stream = {0xFF, 'a', 'b', 'c', 'd'};
  // A packedLength of 3 covers the flag byte and two literals, though the flag announces eight and
  // the output has room for four.
  Bytes expected = {'a', 'b', kUntouched, kUntouched};
  EXPECT_EQ(Decode(stream, 4, 3), expected);
}

TEST(LzssDecode, EveryCallStartsFromTheSameRing) {
  // The first stream leaves 'Z' in the ring where the second one reads.
  const Bytes first = {0xFF, 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'};
  // Refers to position 4078 with length 3, where the first stream put its 'Z's; zeros come out
  // only if the ring starts afresh.
  const Bytes second = {0x00, 0xEE, 0xF0};
  Decode(first, 8, first.size());
  EXPECT_EQ(Decode(second, 3, second.size()), Repeat(0, 3));
}

TEST(LzssDecode, ExpandsWhatTheFixtureEncoderMade) {
  // The fixed seed makes the noise the same on every run.
  std::mt19937 random(7);
  Bytes noise(3000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  Bytes text;
  for (int i = 0; i < 300; ++i) {
    // The number repeats every 17 lines, about 400 bytes, so earlier copies of a line are still
    // within the ring for the encoder to refer to.
    const std::string line = "line " + std::to_string(i % 17) + " ポルテミナ\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  const struct {
    const char* what;
    Bytes input;
  } cases[] = {
      {"nothing", {}}, {"zeros", Repeat(0, 5000)}, {"one letter", Repeat('x', 100)}, {"text", text}, {"noise", noise}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes stream = fixture::LzssEncode(c.input);
    EXPECT_EQ(Decode(stream, c.input.size(), stream.size()), c.input);
  }
}

}  // namespace
