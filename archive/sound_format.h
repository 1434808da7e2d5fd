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

  std::uint16_t formatTag = 1;
  std::uint16_t channels = 1;
  std::uint32_t sampleRate = 22050;
  std::uint32_t bytesPerSecond = 22050;
  std::uint16_t blockAlign = 1;
  std::uint16_t bitsPerSample = 8;

  static PcmFormat Read(const std::uint8_t* bytes) {
    return {LoadLE16(bytes),     LoadLE16(bytes + 2),  LoadLE32(bytes + 4),
            LoadLE32(bytes + 8), LoadLE16(bytes + 12), LoadLE16(bytes + 14)};
  }
  void Write(std::uint8_t* bytes) const {
    StoreLE16(bytes, formatTag);
    StoreLE16(bytes + 2, channels);
    StoreLE32(bytes + 4, sampleRate);
    StoreLE32(bytes + 8, bytesPerSecond);
    StoreLE16(bytes + 12, blockAlign);
    StoreLE16(bytes + 14, bitsPerSample);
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

struct WaveHeader {
  static constexpr std::size_t kSize = 44;
  // The RIFF size counts everything after its own field: "WAVE" (4), the
  // "fmt " chunk's header (8) and block (16), the "data" chunk's header (8).
  static constexpr std::uint64_t kRiffOverhead = 4 + 8 + PcmFormat::kSize + 8;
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
    tag(0, "RIFF");
    StoreLE32(bytes + 4, dataBytes + static_cast<std::uint32_t>(kRiffOverhead));
    tag(8, "WAVE");
    tag(12, "fmt ");
    StoreLE32(bytes + 16, PcmFormat::kSize);
    format.Write(bytes + 20);
    tag(36, "data");
    StoreLE32(bytes + 40, dataBytes);
  }
};

}  // namespace archive
