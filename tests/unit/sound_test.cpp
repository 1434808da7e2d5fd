/*
 * Checks the expansion of one-byte sound codes into 16-bit samples and the wave header that
 * describes the result. Each code selects a signed sample that is stored low byte first, so N
 * codes become 2 * N bytes, and the header's sizes and rates double to match. The header test goes
 * from a built entry through SoundHeader::Read and WaveHeader::ForSound to Write, then reads the
 * fields back by offset.
 */
#include <gtest/gtest.h>

#include "archive/sample_expansion.h"
#include "archive/sound_format.h"
#include "archive/archive_format.h"
#include "archive/sample_table.h"
#include "tests/support/archive_builder.h"

namespace {

using archive::LoadLE16;
using archive::LoadLE32;
using fixture::Bytes;

// Code 128 is silence, and the steps widen away from it: 129 gives 1, 191 gives 667 and 255 gives
// 32767.
TEST(ExpandSamples, EdgeCodes) {
  const struct {
    std::uint8_t code;
    std::int16_t sample;
  } cases[] = {{0, -32768}, {1, -32767},  {122, -7},    {126, -2},    {127, -1},   {128, 0},   {129, 1},
               {133, 5},    {134, 7},     {143, 22},    {159, 83},    {175, 244},  {191, 667}, {207, 1782},
               {223, 4715}, {239, 12437}, {240, 13214}, {254, 30842}, {255, 32767}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    std::uint8_t out[2];
    archive::ExpandSamples(&c.code, out, 1, sizeof out);
    EXPECT_EQ(static_cast<std::int16_t>(LoadLE16(out)), c.sample);
  }
}

TEST(ExpandSamples, TableIsOddSymmetricAboutCode128) {
  // Code 0 is left out: its partner would be 256, and its sample, -32768, has no positive 16-bit
  // counterpart.
  for (int k = 1; k <= 127; ++k) {
    const std::uint8_t codes[2] = {static_cast<std::uint8_t>(128 - k), static_cast<std::uint8_t>(128 + k)};
    std::uint8_t out[4];
    archive::ExpandSamples(codes, out, 2, sizeof out);
    EXPECT_EQ(static_cast<std::int16_t>(LoadLE16(out)), -static_cast<std::int16_t>(LoadLE16(out + 2))) << k;
  }
}

// Long runs of codes go 32 at a time where the processor allows: every code
// in every lane, runs that end inside a group, and destinations that stop
// short, against the table one code at a time.
TEST(ExpandSamples, LongRunsMatchTheTableCodeByCode) {
  Bytes codes;
  for (int round = 0; round < 3; ++round) {
    // As 37 is odd, each round meets all 256 codes once, with neighbours far apart, so a sample
    // put in the wrong lane shows.
    for (int code = 0; code < 256; ++code) codes.push_back(static_cast<std::uint8_t>((code * 37 + round) & 0xFF));
  }
  for (const std::size_t count : {std::size_t{31}, std::size_t{32}, std::size_t{65}, codes.size()}) {
    // The shorter room is odd and costs two samples: 32 codes with 61 bytes give 30 samples, and
    // byte 60, half of the next one, must stay untouched.
    for (const std::size_t room : {2 * count, 2 * count - 3}) {
      SCOPED_TRACE(testing::Message() << count << " codes, room for " << room << " bytes");
      // A group of 32 codes makes 64 bytes, so the spare bytes can hold a whole group written too
      // far.
      Bytes out(room + 64, 0xAA);
      archive::ExpandSamples(codes.data(), out.data(), count, room);
      for (std::size_t i = 0; i < room / 2; ++i) {
        ASSERT_EQ(static_cast<std::int16_t>(LoadLE16(&out[2 * i])), archive::SampleTable[codes[i]]) << i;
      }
      for (std::size_t i = room / 2 * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAA) << i;
    }
  }
}

TEST(ExpandSamples, NeverWritesPastTheDestination) {
  const std::uint8_t codes[4] = {255, 255, 255, 255};
  std::uint8_t out[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  archive::ExpandSamples(codes, out, 4, 5);  // room for two samples only
  EXPECT_EQ(LoadLE16(out + 2), 32767);
  // This byte would be the low half of a third sample; a sample that does not fit whole is not
  // begun.
  EXPECT_EQ(out[4], 0xAA);
}

struct HeaderCase {
  const char* what;
  fixture::SoundFormat in;
  std::uint32_t n;
  std::uint16_t tag, channels;
  std::uint32_t rate, bytesPerSecond;
  std::uint16_t blockAlign;
};

TEST(WaveHeader, FieldsForMonoStereoAndEmpty) {
  // The expected bytesPerSecond and blockAlign are the stored values doubled, not worked out from
  // rate and channels. In the last row the carry is lost: 0x80000001 doubled leaves 2 in 32 bits,
  // and 0x8001 doubled leaves 2 in 16.
  const HeaderCase cases[] = {
      {"mono", {1, 1, 22050, 22050, 1, 8}, 1000, 1, 1, 22050, 44100, 2},
      {"stereo", {1, 2, 44100, 88200, 2, 8}, 6, 1, 2, 44100, 176400, 4},
      {"tag and channels copied as they are", {7, 5, 8000, 40000, 5, 8}, 3, 7, 5, 8000, 80000, 10},
      {"N = 0", {1, 1, 11025, 11025, 1, 8}, 0, 1, 1, 11025, 22050, 2},
      {"doubling keeps 16 and 32 bits", {1, 1, 8000, 0x80000001u, 0x8001, 8}, 1, 1, 1, 8000, 2, 2},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes entry = fixture::SoundEntry(c.in, {});
    archive::SoundHeader sound = archive::SoundHeader::Read(entry.data());
    // The entry was built without data, so the count is set here, before ForSound derives the
    // sizes from it.
    sound.dataLength = c.n;
    archive::WaveHeader wave;
    ASSERT_TRUE(archive::WaveHeader::ForSound(sound, wave));
    std::uint8_t h[archive::WaveHeader::kSize];
    wave.Write(h);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h), 4), "RIFF");
    // The 36 is the 44-byte header less its first 8 bytes; 1000 codes give 2036.
    EXPECT_EQ(LoadLE32(h + 4), 2 * c.n + 36);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 8), 8), "WAVEfmt ");
    EXPECT_EQ(LoadLE32(h + 16), 16u);
    EXPECT_EQ(LoadLE16(h + 20), c.tag);
    EXPECT_EQ(LoadLE16(h + 22), c.channels);
    EXPECT_EQ(LoadLE32(h + 24), c.rate);
    EXPECT_EQ(LoadLE32(h + 28), c.bytesPerSecond);
    EXPECT_EQ(LoadLE16(h + 32), c.blockAlign);
    // The samples are 16 bits wide after expansion, although the source format says 8.
    EXPECT_EQ(LoadLE16(h + 34), 16);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h + 36), 4), "data");
    EXPECT_EQ(LoadLE32(h + 40), 2 * c.n);
  }
}

}  // namespace
