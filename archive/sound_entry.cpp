#include <algorithm>
#include <cstring>

#include "app/Unit1.h"
#include "archive/lzss_decoder.h"
#include "archive/messages.h"
#include "archive/sample_expansion.h"
#include "archive/sample_table.h"
#include "platform/application.h"

using namespace vcl;
using namespace archive;

namespace {

// A sound entry: "PW", 2 bytes, totalLength (32 bits), 12 bytes, the 16-byte
// PCM format block at 20, 6 bytes, dataLength N (32 bits) at 42, then one
// code byte per sample from 46.
constexpr std::size_t kSoundHeaderSize = 46;
constexpr std::size_t kFormatBlockOffset = 20;
constexpr std::size_t kTotalLengthOffset = 4;
constexpr std::size_t kDataLengthOffset = 42;

// The RIFF size field counts everything after itself: 36 = "WAVE" (4) +
// "fmt " chunk header (8) + format block (16) + "data" chunk header (8).
constexpr std::uint64_t kRiffOverhead = 36;
constexpr std::uint64_t kMaxRiffSize = 0xFFFFFFFF;

}  // namespace

void TForm1::MakeWaveHeader(const std::uint8_t* formatBlock, std::uint32_t dataLength, std::uint8_t* header) {
  const std::uint32_t dataBytes = 2 * dataLength;  // callers have checked it fits
  std::memcpy(header + 0, "RIFF", 4);
  StoreLE32(header + 4, dataBytes + static_cast<std::uint32_t>(kRiffOverhead));
  std::memcpy(header + 8, "WAVE", 4);
  std::memcpy(header + 12, "fmt ", 4);
  StoreLE32(header + 16, 16);  // the format block's size
  // formatTag, channels and sampleRate stay, so the file plays at the
  // entry's own rate; each sample now takes two bytes instead of one.
  std::memcpy(header + 20, formatBlock, 16);
  StoreLE32(header + 28, LoadLE32(formatBlock + 8) * 2u);
  StoreLE16(header + 32, static_cast<std::uint16_t>(LoadLE16(formatBlock + 12) * 2u));
  StoreLE16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  StoreLE32(header + 40, dataBytes);
}

void TForm1::ExpandSamples(const std::uint8_t* codes, std::uint8_t* samples, std::size_t count, std::size_t byteSize) {
  archive::ExpandSamples(codes, samples, count, byteSize);
}

bool TForm1::WriteSoundEntry(const std::uint8_t* entry, const IndexEntry& record, const std::string& name) {
  if (record.size < kSoundHeaderSize) return WriteRawEntry(entry, record, name);
  const std::uint32_t totalLength = LoadLE32(entry + kTotalLengthOffset);
  const std::uint32_t dataLength = LoadLE32(entry + kDataLengthOffset);
  // A WAV file's sizes are 32-bit; a sound too long for them stays as stored.
  if (2 * std::uint64_t{dataLength} + kRiffOverhead > kMaxRiffSize) return WriteRawEntry(entry, record, name);

  // Codes expanded: what totalLength names, no more than the entry holds
  // and no more than the data chunk has room for.
  std::uint64_t count = totalLength >= kSoundHeaderSize ? totalLength - kSoundHeaderSize : 0;
  count = std::min<std::uint64_t>({count, record.size - kSoundHeaderSize, dataLength});

  // The header and the samples are made a piece at a time in the output
  // buffer, the header at the start of the first, and each piece written as
  // it is made; samples the codes do not fill are zeros.
  std::uint8_t* const buffer = OutputBuffer(name);
  if (buffer == nullptr) return false;
  // A piece holds OutputPieceSize bytes, the first at least the header and
  // one sample (the buffer has room for more).
  const std::size_t capacity = std::max(OutputPieceSize, kWaveHeaderSize + 2);
  OutputFile file;
  CreateOutputFile(file, name);
  MakeWaveHeader(entry + kFormatBlockOffset, dataLength, buffer);
  std::size_t filled = kWaveHeaderSize;
  const std::uint8_t* codes = entry + kSoundHeaderSize;
  std::uint64_t left = count;
  do {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, (capacity - filled) / 2));
    ExpandSamples(codes, buffer + filled, n, capacity - filled);
    WriteOutput(file, name, buffer, filled + 2 * n);
    codes += n;
    left -= n;
    filled = 0;
  } while (left > 0);
  FinishOutputFile(file, name, 2 * (std::uint64_t{dataLength} - count));
  return true;
}
