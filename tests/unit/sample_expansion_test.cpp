#include <gtest/gtest.h>

#include <random>

#include "archive/archive_format.h"
#include "archive/sample_expansion.h"
#include "archive/sample_table.h"
#include "tests/support/bytes.h"

// Each path of the sample expansion, called directly, against the table one
// code at a time: every code in every position of a vector, runs of every
// length up to 100 (ends inside and between vectors), a long run, and
// destinations that stop short. A path the processor lacks is skipped.

namespace {

using archive::SamplePath;
using fixture::Bytes;

class SamplePathTest : public testing::TestWithParam<SamplePath> {
 protected:
  void SetUp() override {
    if (!archive::ProcessorHas(GetParam())) GTEST_SKIP() << "this processor has no " << SamplePathName(GetParam());
  }

  // Expands count codes into room bytes and checks every sample and that
  // nothing past them changed.
  void ExpectTable(const Bytes& codes, std::size_t count, std::size_t room) {
    constexpr std::uint8_t kUntouched = 0xAA;
    Bytes out(room + 64, kUntouched);
    archive::ExpandSamplesWith(GetParam(), codes.data(), out.data(), count, room);
    const std::size_t samples = std::min(count, room / 2);
    for (std::size_t i = 0; i < samples; ++i) {
      ASSERT_EQ(static_cast<std::int16_t>(archive::LoadLE16(&out[2 * i])), archive::SampleTable[codes[i]])
          << "sample " << i << " of " << count << ", code " << int{codes[i]};
    }
    for (std::size_t i = 2 * samples; i < out.size(); ++i) ASSERT_EQ(out[i], kUntouched) << "byte " << i;
  }
};

TEST_P(SamplePathTest, EveryCodeInEveryLane) {
  // 256 codes shifted by one each round put every code in each of 32 lanes.
  Bytes codes;
  for (int round = 0; round < 32; ++round) {
    for (int code = 0; code < 256; ++code) codes.push_back(static_cast<std::uint8_t>(code * 37 + round));
  }
  ExpectTable(codes, codes.size(), 2 * codes.size());
}

TEST_P(SamplePathTest, EveryLengthUpTo100AndALongRun) {
  std::mt19937 random(31);
  Bytes codes(1 << 20);
  for (auto& c : codes) c = static_cast<std::uint8_t>(random());
  for (std::size_t count = 0; count <= 100 && !HasFatalFailure(); ++count) ExpectTable(codes, count, 2 * count);
  ExpectTable(codes, codes.size(), 2 * codes.size());
}

TEST_P(SamplePathTest, StopsAtTheDestinationsEnd) {
  const Bytes codes(200, 255);
  for (const std::size_t room : {0, 1, 5, 63, 64, 65, 127, 399}) {
    SCOPED_TRACE(room);
    ExpectTable(codes, codes.size(), room);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, SamplePathTest, testing::ValuesIn(archive::kSamplePaths),
                         [](const testing::TestParamInfo<SamplePath>& info) {
                           return std::string(archive::SamplePathName(info.param));
                         });

}  // namespace
