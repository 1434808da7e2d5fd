#include <algorithm>

#include "archive/entry_writers.h"
#include "archive/sample_expansion.h"
#include "archive/sound_format.h"

namespace archive {

Outcome WriteSoundEntry(OutputFolder& folder, const std::uint8_t* entry, const IndexEntry& record,
                        const std::string& name) {
  if (record.size < SoundHeader::kSize) return WriteRawEntry(folder, entry, record, name);
  const SoundHeader sound = SoundHeader::Read(entry);
  // A WAV file's sizes are 32-bit; a sound too long for them stays as stored.
  WaveHeader wave;
  if (!WaveHeader::ForSound(sound, wave)) return WriteRawEntry(folder, entry, record, name);

  // Codes expanded: what totalLength names, no more than the entry holds
  // and no more than the data chunk has room for.
  std::uint64_t count = sound.totalLength >= SoundHeader::kSize ? sound.totalLength - SoundHeader::kSize : 0;
  count = std::min<std::uint64_t>({count, record.size - SoundHeader::kSize, sound.dataLength});

  // The header and the samples are made a piece at a time in the output
  // buffer, the header at the start of the first, and each piece written as
  // it is made; samples the codes do not fill are zeros.
  std::uint8_t* const buffer = folder.Buffer();
  if (buffer == nullptr) return Outcome::OutOfMemory;
  // A piece holds PieceSize() bytes, the first at least the header and one
  // sample (the buffer has room for more).
  const std::size_t capacity = std::max(folder.PieceSize(), WaveHeader::kSize + 2);
  EntryOutput output(folder, name);
  if (const Outcome created = output.Create(); created != Outcome::Written) return created;
  wave.Write(buffer);
  std::size_t filled = WaveHeader::kSize;
  const std::uint8_t* codes = entry + SoundHeader::kSize;
  std::uint64_t left = count;
  do {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, (capacity - filled) / 2));
    ExpandSamples(codes, buffer + filled, n, capacity - filled);
    if (!output.Write(buffer, filled + 2 * n)) return Outcome::WriteError;
    codes += n;
    left -= n;
    filled = 0;
  } while (left > 0);
  return output.Finish(2 * (std::uint64_t{sound.dataLength} - count));
}

}  // namespace archive
