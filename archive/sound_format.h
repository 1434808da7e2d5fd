#pragma once

// A "PW" sound entry and the WAV file it becomes. The entry: the tag, 2
// bytes, totalLength (32 bits) at 4, 12 bytes, a 16-byte PCM format block at
// 20, 6 bytes, dataLength N (32 bits) at 42, then one code byte per sample
// from 46. The file: a 44-byte RIFF header whose format block is the entry's
// with each sample two bytes wide, then N signed 16-bit samples.

#include <cstddef>
#include <cstdint>

#include "archive/little_endian.h"

namespace archive {

// The six fields of a PCM wave format record, in the order both the entry
// and the WAV file keep them.
struct PcmFormat {
  static constexpr std::size_t kSize = 16;
  static constexpr std::size_t kFormatTagOffset = 0;
  static constexpr std::size_t kChannelsOffset = 2;
  static constexpr std::size_t kSampleRateOffset = 4;
  static constexpr std::size_t kBytesPerSecondOffset = 8;
  static constexpr std::size_t kBlockAlignOffset = 12;
  static constexpr std::size_t kBitsPerSampleOffset = 14;

  std::uint16_t formatTag = 1;
  std::uint16_t channels = 1;
  std::uint32_t sampleRate = 22050;
  std::uint32_t bytesPerSecond = 22050;
  std::uint16_t blockAlign = 1;
  std::uint16_t bitsPerSample = 8;

  static PcmFormat Read(const std::uint8_t* bytes) {
    return {LoadLE16(bytes + kFormatTagOffset),  LoadLE16(bytes + kChannelsOffset),
            LoadLE32(bytes + kSampleRateOffset), LoadLE32(bytes + kBytesPerSecondOffset),
            LoadLE16(bytes + kBlockAlignOffset), LoadLE16(bytes + kBitsPerSampleOffset)};
  }
  void Write(std::uint8_t* bytes) const {
    StoreLE16(bytes + kFormatTagOffset, formatTag);
    StoreLE16(bytes + kChannelsOffset, channels);
    StoreLE32(bytes + kSampleRateOffset, sampleRate);
    StoreLE32(bytes + kBytesPerSecondOffset, bytesPerSecond);
    StoreLE16(bytes + kBlockAlignOffset, blockAlign);
    StoreLE16(bytes + kBitsPerSampleOffset, bitsPerSample);
  }

  // The format of the same sound with 16-bit samples: the rate and the
  // channels stay, so the file plays at the entry's own rate; each sample
  // takes two bytes instead of one (the block kept to 16 bits, as the field
  // is).
  PcmFormat WithSixteenBitSamples() const {
    PcmFormat wide = *this;
    wide.bytesPerSecond = bytesPerSecond * 2u;
    wide.blockAlign = static_cast<std::uint16_t>(blockAlign * 2u);
    wide.bitsPerSample = 16;
    return wide;
  }
};

struct SoundHeader {
  static constexpr std::size_t kSize = 46;
  static constexpr std::size_t kTotalLengthOffset = 4;
  static constexpr std::size_t kFormatOffset = 20;
  static constexpr std::size_t kDataLengthOffset = 42;

  std::uint32_t totalLength;  // the header and the codes, as the entry counts them
  PcmFormat format;
  std::uint32_t dataLength;  // N: the samples of the output

  static SoundHeader Read(const std::uint8_t* bytes) {
    return {LoadLE32(bytes + kTotalLengthOffset), PcmFormat::Read(bytes + kFormatOffset),
            LoadLE32(bytes + kDataLengthOffset)};
  }
  // The tag, the fields, and zeros in the bytes never read.
  void Write(std::uint8_t* bytes) const {
    for (std::size_t i = 0; i < kSize; ++i) bytes[i] = 0;
    bytes[0] = 'P';
    bytes[1] = 'W';
    StoreLE32(bytes + kTotalLengthOffset, totalLength);
    format.Write(bytes + kFormatOffset);
    StoreLE32(bytes + kDataLengthOffset, dataLength);
  }
};

// The RIFF header: "RIFF", the RIFF size (32 bits) at 4, "WAVE" at 8, the
// "fmt " chunk's tag at 12, its size at 16 and its format block at 20, the
// "data" chunk's tag at 36 and its size at 40.
struct WaveHeader {
  static constexpr std::size_t kSize = 44;
  static constexpr std::size_t kRiffTagOffset = 0;
  static constexpr std::size_t kRiffSizeOffset = 4;
  static constexpr std::size_t kWaveTagOffset = 8;
  static constexpr std::size_t kFmtTagOffset = 12;
  static constexpr std::size_t kFmtSizeOffset = 16;
  static constexpr std::size_t kFormatOffset = 20;
  static constexpr std::size_t kDataTagOffset = 36;
  static constexpr std::size_t kDataSizeOffset = 40;
  // The RIFF size counts everything after its own field: "WAVE" (4), the
  // "fmt " chunk's header (8) and block (16), the "data" chunk's header (8).
  static constexpr std::uint64_t kRiffOverhead = 4 + 8 + PcmFormat::kSize + 8;
  static_assert(kFormatOffset + PcmFormat::kSize == kDataTagOffset && kDataSizeOffset + 4 == kSize);
  static constexpr std::uint64_t kMaxRiffSize = 0xFFFFFFFF;

  PcmFormat format;
  std::uint32_t dataBytes;

  // The file for a sound entry: 2 x N bytes of samples. False when the
  // sizes do not fit a WAV file's 32-bit fields.
  static bool ForSound(const SoundHeader& sound, WaveHeader& header) {
    if (2 * std::uint64_t{sound.dataLength} + kRiffOverhead > kMaxRiffSize) return false;
    header = {sound.format.WithSixteenBitSamples(), 2 * sound.dataLength};
    return true;
  }

  void Write(std::uint8_t* bytes) const {
    const auto tag = [&](std::size_t at, const char(&text)[5]) {
      for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(text[i]);
    };
    tag(kRiffTagOffset, "RIFF");
    StoreLE32(bytes + kRiffSizeOffset, dataBytes + static_cast<std::uint32_t>(kRiffOverhead));
    tag(kWaveTagOffset, "WAVE");
    tag(kFmtTagOffset, "fmt ");
    StoreLE32(bytes + kFmtSizeOffset, PcmFormat::kSize);
    format.Write(bytes + kFormatOffset);
    tag(kDataTagOffset, "data");
    StoreLE32(bytes + kDataSizeOffset, dataBytes);
  }
};

}  // namespace archive
