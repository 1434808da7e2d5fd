// A compressed entry's file holds unpackedSize bytes whatever its stream
// produces: the stream's bytes, then zeros. The writer zeroes only what the
// stream leaves, so these cases end the stream at each place that can leave
// a part: inside a short stream, after a long one that ran through the
// decoder's fast path, and far short of a size too large to hold in memory,
// all in one archive so that later buffers reuse memory earlier ones held.
// One stream expands as far as any can, and none of it may be lost.

#include <gtest/gtest.h>

#include "tests/support/archive_builder.h"
#include "tests/support/lzss_stream_encoder.h"
#include "tests/support/plain_lzss_decode.h"
#include "tests/support/sample_data.h"
#include "tests/support/tool_folder.h"

namespace {

using fixture::Bytes;

Bytes Prefix(const Bytes& bytes, std::size_t n) {
  EXPECT_LE(n, bytes.size());
  return Bytes(bytes.begin(), bytes.begin() + std::min(n, bytes.size()));
}

Bytes Concat(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// One literal 'A', then references of 18 bytes to the ring position it went
// to, each repeating the 'A's just written. Each reference turns 2 stream
// bytes into 18, so with its flag bytes the stream yields more than 8 bytes
// for each of its own, close to the most any stream can.
Bytes MostExpandingStream(std::size_t references) {
  constexpr std::uint8_t kPositionLow = (4096 - 18) & 0xFF;
  constexpr std::uint8_t kPositionHighAndLength = (((4096 - 18) >> 4) & 0xF0) | (18 - 3);
  Bytes stream = {0x01, 'A'};
  for (std::size_t item = 1; item <= references; ++item) {
    if (item % 8 == 0) stream.push_back(0x00);
    stream.push_back(kPositionLow);
    stream.push_back(kPositionHighAndLength);
  }
  return stream;
}

TEST(CompressedOutput, BytesTheStreamDoesNotProduceAreZero) {
  const Bytes picture = fixture::ImageLikeData(200000, 5);
  const Bytes stream = fixture::FastLzssEncode(picture);
  // A stream cut anywhere expands to a beginning of the picture; the plain
  // decoder tells how long. The cut leaves most of the stream, so the
  // decoder's fast path has run before it.
  const std::size_t cut = stream.size() * 3 / 4;
  const std::uint32_t cutLength = static_cast<std::uint32_t>(cut);
  Bytes partial(picture.size());
  const std::size_t expanded = fixture::PlainLzssDecode(stream.data(), partial.data(), cut, partial.size());
  const Bytes full = MostExpandingStream(1000);
  const std::uint32_t fullSize = 1 + 18 * 1000;

  const struct {
    const char* name;
    Bytes stream;
    std::uint32_t packedLength, unpackedSize;
    Bytes expected;
  } cases[] = {
      {"CUT.BMP", Prefix(stream, cut), cutLength, static_cast<std::uint32_t>(picture.size()),
       Concat(Prefix(picture, expanded), Bytes(picture.size() - expanded, 0))},
      {"SHORT.TXT", {0xFF, 'a', 'b'}, 3, 10, Concat(fixture::ToBytes("ab"), Bytes(8, 0))},
      {"EMPTY.TXT", {}, 0, 5, Bytes(5, 0)},
      {"HUGE.BIN", {0xFF, 'x', 'y', 'z'}, 4, 1 << 20, Concat(fixture::ToBytes("xyz"), Bytes((1 << 20) - 3, 0))},
      {"FULL.BIN", full, static_cast<std::uint32_t>(full.size()), fullSize, Bytes(fullSize, 'A')},
      // After the entries above, memory the program has used and freed is
      // what a new buffer is made of.
      {"AGAIN.BMP", Prefix(stream, cut), cutLength, static_cast<std::uint32_t>(picture.size()),
       Concat(Prefix(picture, expanded), Bytes(picture.size() - expanded, 0))},
      {"AGAIN.TXT", {0xFF, 'a', 'b'}, 3, 10, Concat(fixture::ToBytes("ab"), Bytes(8, 0))},
  };
  fixture::ArchiveBuilder builder;
  for (const auto& c : cases) {
    builder.Add(c.name, fixture::CompressedEntryWithStream(c.stream, c.packedLength, c.unpackedSize));
  }
  fixture::ToolFolder tool;
  EXPECT_EQ(tool.Convert(builder.Build()).exitStatus, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fixture::ReadFile(tool.File(c.name)), c.expected);
  }
}

}  // namespace
