#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "archive/lzss_decoder.h"
#include "tests/support/archive_builder.h"
#include "tests/support/lzss_stream_encoder.h"
#include "tests/support/plain_lzss_decode.h"
#include "tests/support/sample_data.h"
#include "tests/support/whole_stream_decode.h"

// The program's decoder against the plain ring decoder, byte for byte and in
// the number of bytes produced, on streams of every kind: made by encoders,
// made of references aimed where the copy paths change, and plain noise.
// Each decodes into a buffer that is prefilled and longer than unpackedSize,
// so untouched bytes and any write past the end are compared too; and the
// same streams decoded a piece at a time, in pieces of every awkward size,
// the input read in pieces of every awkward size as well.

namespace {

using fixture::Bytes;

constexpr std::size_t kSlack = 64;

// The output decoded a piece of pieceSize bytes at a time, as the writer
// does, in a buffer of exactly the size it asks for.
Bytes DecodeInPieces(const Bytes& stream, std::size_t packedLength, std::size_t unpackedSize, std::size_t pieceSize) {
  Bytes buffer(archive::LzssDecoder::kHistory + pieceSize);
  Bytes out;
  archive::LzssDecoder decoder(stream.data(), packedLength);
  const std::uint64_t produced = fixture::DecodeInPieces(decoder, unpackedSize, buffer.data(), pieceSize,
                                                         [&](const std::uint8_t* piece, std::size_t size) {
                                                           out.insert(out.end(), piece, piece + size);
                                                           return true;
                                                         });
  EXPECT_EQ(produced, out.size());
  return out;
}

// The stream read through DecodeStreamInPieces, each read giving at most
// what readSize(offset) says for the stream's offset it starts at; output
// pieces of pieceSize bytes.
Bytes DecodeRead(const Bytes& stream, std::size_t packedLength, std::size_t unpackedSize, std::size_t pieceSize,
                 const std::function<std::size_t(std::size_t offset)>& readSize) {
  Bytes input(archive::LzssDecoder::kInputBufferSize);
  Bytes buffer(archive::LzssDecoder::kHistory + pieceSize);
  Bytes out;
  std::size_t offset = 0;
  const archive::StreamResult result = archive::DecodeStreamInPieces(
      packedLength,
      [&](std::uint8_t* into, std::size_t size) {
        EXPECT_LE(offset + size, packedLength);
        const std::size_t n = std::min(size, readSize(offset));
        std::memcpy(into, stream.data() + offset, n);
        offset += n;
        return n;
      },
      unpackedSize, {input.data(), buffer.data(), pieceSize},
      [&](const std::uint8_t* piece, std::size_t size) {
        out.insert(out.end(), piece, piece + size);
        return true;
      });
  EXPECT_EQ(result.end, archive::StreamResult::End::kDone);
  EXPECT_EQ(result.produced, out.size());
  return out;
}

// Piece ends inside a flag group, inside a reference, right after the
// never-written ring positions, and well past the history's 4096 bytes.
constexpr std::size_t kPieceSizes[] = {1, 2, 7, 17, 150, 4095, 4096, 10007};

void ExpectSameOutput(const Bytes& stream, std::size_t packedLength, std::size_t unpackedSize, std::size_t pieces = 1) {
  Bytes plain(unpackedSize + kSlack);
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(0xA5 ^ i);
  Bytes fast = plain;
  const std::size_t plainCount = fixture::PlainLzssDecode(stream.data(), plain.data(), packedLength, unpackedSize);
  const std::size_t fastCount = fixture::LzssDecode(stream.data(), fast.data(), packedLength, unpackedSize);
  ASSERT_EQ(fast, plain) << "packedLength " << packedLength << ", unpackedSize " << unpackedSize;
  ASSERT_EQ(fastCount, plainCount) << "packedLength " << packedLength << ", unpackedSize " << unpackedSize;
  const Bytes expected(plain.begin(), plain.begin() + plainCount);
  for (std::size_t k = 0; k < pieces && k < std::size(kPieceSizes); ++k) {
    // Every piece moves the history once: tiny pieces only where they are
    // few enough to keep the test quick.
    if (unpackedSize / kPieceSizes[k] > 2000) continue;
    ASSERT_EQ(DecodeInPieces(stream, packedLength, unpackedSize, kPieceSizes[k]), expected)
        << "pieces of " << kPieceSizes[k] << ", packedLength " << packedLength << ", unpackedSize " << unpackedSize;
  }
  // Reads of one byte, of sizes around the input margin, and of sizes that
  // change at every read, each with output pieces of another size.
  const std::size_t margin = archive::LzssDecoder::kInputMargin;
  const std::pair<const char*, std::function<std::size_t(std::size_t)>> reads[] = {
      {"1", [](std::size_t) { return 1; }},
      {"margin - 1", [&](std::size_t) { return margin - 1; }},
      {"margin + 1", [&](std::size_t) { return margin + 1; }},
      {"varied", [](std::size_t offset) { return 1 + offset * 7919 % 20011; }},
      {"whole buffers", [](std::size_t) { return SIZE_MAX; }},
  };
  for (std::size_t k = 0; k < pieces && k < std::size(reads); ++k) {
    if (packedLength / std::min<std::size_t>(reads[k].second(0), 100) > 20000) continue;
    const std::size_t pieceSize = kPieceSizes[(k + 3) % std::size(kPieceSizes)];
    if (unpackedSize / pieceSize > 2000) continue;
    ASSERT_EQ(DecodeRead(stream, packedLength, unpackedSize, pieceSize, reads[k].second), expected)
        << "reads of " << reads[k].first << ", pieces of " << pieceSize << ", packedLength " << packedLength
        << ", unpackedSize " << unpackedSize;
  }
}

// Both ends cut anywhere: whole, then at random points of either buffer.
void ExpectSameOutputAtEveryEnd(const Bytes& stream, std::size_t unpackedSize, std::mt19937& random, int cuts) {
  ExpectSameOutput(stream, stream.size(), unpackedSize, std::size(kPieceSizes));
  for (int i = 0; i < cuts && !testing::Test::HasFatalFailure(); ++i) {
    const std::size_t packed = stream.empty() ? 0 : random() % (stream.size() + 1);
    const std::size_t unpacked = random() % (unpackedSize + 200);
    ExpectSameOutput(stream, packed, unpacked);
  }
}

// Flag bytes and references chosen to reach every copy path: distances of
// 1 to 20 (runs and overlapping patterns), whole-ring distances of 4095 and
// 4096, positions in the never-written 4078-4095 and around the wrap at 4095,
// and anywhere at all.
Bytes AimedStream(std::size_t groups, std::mt19937& random) {
  Bytes s;
  std::size_t produced = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    const unsigned flags = random() % 4 == 0 ? 0 : random() & 0xFF;
    s.push_back(static_cast<std::uint8_t>(flags));
    for (int bit = 0; bit < 8; ++bit) {
      if ((flags >> bit) & 1) {
        s.push_back(static_cast<std::uint8_t>(random()));
        ++produced;
        continue;
      }
      const std::size_t n = 3 + random() % 16;
      std::size_t position;
      switch (random() % 6) {
        case 0:
        case 1:
          position = 4078 + produced - (1 + random() % 20);
          break;
        case 2:
          position = 4078 + produced - (4095 + random() % 2);
          break;
        case 3:
          position = 4078 + random() % 18;
          break;
        case 4:
          position = 4090 + random() % 6;
          break;
        default:
          position = random();
          break;
      }
      position &= 4095;
      s.push_back(static_cast<std::uint8_t>(position & 0xFF));
      s.push_back(static_cast<std::uint8_t>(((position >> 4) & 0xF0) | (n - 3)));
      produced += n;
    }
  }
  return s;
}

TEST(LzssDifferential, EncodedData) {
  std::mt19937 random(21);
  const Bytes inputs[] = {
      fixture::ImageLikeData(300000, 1),
      fixture::ShiftJisText(200000, 2),
      fixture::RandomBytes(50000, 3),
      Bytes(20000, 0),
      Bytes(10000, 0x7F),
  };
  for (const Bytes& input : inputs) {
    ExpectSameOutputAtEveryEnd(fixture::FastLzssEncode(input), input.size(), random, 20);
  }
  // The fixture's encoder refers to the zeros the ring starts with.
  const Bytes small = fixture::ImageLikeData(6000, 4);
  ExpectSameOutputAtEveryEnd(fixture::LzssEncode(small), small.size(), random, 20);
}

TEST(LzssDifferential, AimedReferences) {
  std::mt19937 random(22);
  for (int i = 0; i < 300 && !HasFatalFailure(); ++i) {
    const Bytes stream = AimedStream(1 + random() % 800, random);
    ExpectSameOutputAtEveryEnd(stream, 18 * 8 * stream.size() / 17, random, 4);
  }
}

TEST(LzssDifferential, RandomBytes) {
  std::mt19937 random(23);
  for (int i = 0; i < 2000 && !HasFatalFailure(); ++i) {
    Bytes stream(random() % 3000);
    for (auto& b : stream) b = static_cast<std::uint8_t>(random());
    ExpectSameOutput(stream, stream.size(), random() % 40000, 1 + random() % 3);
  }
}

// A small stream split into two reads at every byte, and read with the
// smallest input buffer the decoder takes.
TEST(LzssDifferential, InputSplitAtEveryByte) {
  std::mt19937 random(24);
  const Bytes stream = AimedStream(40, random);
  const std::size_t unpackedSize = 18 * 8 * 40;
  Bytes expected(unpackedSize);
  expected.resize(fixture::PlainLzssDecode(stream.data(), expected.data(), stream.size(), unpackedSize));
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    const auto reads = [&](std::size_t offset) { return offset < split ? split - offset : SIZE_MAX; };
    ASSERT_EQ(DecodeRead(stream, stream.size(), unpackedSize, 150, reads), expected) << "split at " << split;
  }

  Bytes input(archive::LzssDecoder::kMinInputBufferSize);
  archive::LzssDecoder decoder(archive::LzssDecoder::InputBuffer{input.data(), input.size()});
  Bytes out(unpackedSize + kSlack);
  std::size_t offset = 0;
  std::uint8_t* end = out.data();
  while (!decoder.Ended()) {
    if (decoder.NeedsInput()) {
      const archive::LzssDecoder::Space space = decoder.InputSpace();
      const std::size_t n = std::min(space.size, stream.size() - offset);
      std::memcpy(space.data, stream.data() + offset, n);
      offset += n;
      decoder.InputArrived(n, offset == stream.size());
    }
    end = decoder.Decode(end, out.data() + unpackedSize, static_cast<std::uint64_t>(end - out.data()));
  }
  EXPECT_EQ(Bytes(out.data(), end), expected);
}

// A read that fails ends the decoding with what came before it; a sink that
// says stop ends it at once; and once unpackedSize is out, nothing more is
// read.
TEST(LzssDifferential, StreamReadEnds) {
  const Bytes data = fixture::ShiftJisText(400000, 5);
  const Bytes stream = fixture::FastLzssEncode(data);
  Bytes input(archive::LzssDecoder::kInputBufferSize);
  Bytes buffer(archive::LzssDecoder::kHistory + 1000);
  const archive::StreamBuffers buffers{input.data(), buffer.data(), 1000};
  for (const std::size_t failAt : {std::size_t{0}, std::size_t{70}, stream.size() / 2, stream.size() - 1}) {
    SCOPED_TRACE(failAt);
    std::size_t offset = 0;
    Bytes out;
    const archive::StreamResult result = archive::DecodeStreamInPieces(
        stream.size(),
        [&](std::uint8_t* into, std::size_t size) -> std::size_t {
          const std::size_t n = std::min(size, failAt - offset);
          std::memcpy(into, stream.data() + offset, n);
          offset += n;
          return n;
        },
        data.size(), buffers,
        [&](const std::uint8_t* piece, std::size_t size) {
          out.insert(out.end(), piece, piece + size);
          return true;
        });
    EXPECT_EQ(result.end, archive::StreamResult::End::kReadFailed);
    EXPECT_EQ(result.produced, out.size());
    EXPECT_LT(out.size(), data.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
  }

  std::size_t read = 0, pieces = 0;
  const auto reader = [&](std::uint8_t* into, std::size_t size) {
    std::memcpy(into, stream.data() + read, size);
    read += size;
    return size;
  };
  const archive::StreamResult stopped = archive::DecodeStreamInPieces(
      stream.size(), reader, data.size(), buffers, [&](const std::uint8_t*, std::size_t) { return ++pieces < 3; });
  EXPECT_EQ(stopped.end, archive::StreamResult::End::kStopped);
  EXPECT_EQ(stopped.produced, 3000u);
  EXPECT_EQ(pieces, 3u);

  read = 0;
  const archive::StreamResult shortOutput = archive::DecodeStreamInPieces(
      stream.size(), reader, 3000, buffers, [](const std::uint8_t*, std::size_t) { return true; });
  EXPECT_EQ(shortOutput.end, archive::StreamResult::End::kDone);
  EXPECT_EQ(shortOutput.produced, 3000u);
  EXPECT_EQ(read, archive::LzssDecoder::kInputBufferSize);
}

}  // namespace
