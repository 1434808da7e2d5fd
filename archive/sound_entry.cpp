#include <algorithm>

#include "archive/entry_writers.h"
#include "archive/sample_expansion.h"
#include "archive/sound_format.h"

namespace archive {

Outcome WriteSoundEntry(OutputFolder& folder, ScratchSpace& scratch, EntryReader& entry, const std::string& name) {
  const std::uint64_t size = entry.Left();
  const SoundHeader sound = SoundHeader::Read(entry.Head());
  // A WAV file's sizes are 32-bit; a sound too long for them stays as stored.
  WaveHeader wave;
  if (!WaveHeader::ForSound(sound, wave)) return WriteRawEntry(folder, scratch, entry, name);

  // Codes expanded: what totalLength names, no more than the entry holds
  // and no more than the data chunk has room for.
  std::uint64_t count = sound.totalLength >= SoundHeader::kSize ? sound.totalLength - SoundHeader::kSize : 0;
  count = std::min<std::uint64_t>({count, size - SoundHeader::kSize, sound.dataLength});

  // The header and the samples are made a piece at a time in the output
  // buffer, the header at the start of the first, and each piece handed to
  // the output as it is made, to be written while the next is made, the
  // codes read as the pieces need them; samples the codes do not fill are
  // zeros.
  std::uint8_t* const buffer = scratch.Output();
  // A piece holds PieceSize() bytes, the first at least the header and one
  // sample (the buffer has room for more).
  const std::size_t capacity = std::max(folder.PieceSize(), WaveHeader::kSize + 2);
  EntryOutput output(folder, name);
  const Outcome opened =
      OpenOutput(folder, output, entry, SoundHeader::kSize, WaveHeader::kSize + 2 * count, buffer != nullptr);
  if (opened != Outcome::Written) return opened;
  wave.Write(buffer);
  std::size_t filled = WaveHeader::kSize;
  std::uint64_t left = count;
  do {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, (capacity - filled) / 2));
    for (std::size_t done = 0; done < n;) {
      std::size_t got = 0;
      const std::uint8_t* const codes = entry.Next(n - done, got);
      if (got == 0) return output.Drop(Outcome::ReadError);
      ExpandSamples(codes, buffer + filled + 2 * done, got, 2 * got);
      done += got;
    }
    if (!output.Write(buffer, filled + 2 * n)) return output.Result();
    left -= n;
    filled = 0;
  } while (left > 0);
  return output.Finish(2 * (std::uint64_t{sound.dataLength} - count));
}

std::uint64_t SoundOutputSize(const std::uint8_t* head, std::uint64_t size) {
  WaveHeader wave;
  return WaveHeader::ForSound(SoundHeader::Read(head), wave) ? WaveHeader::kSize + std::uint64_t{wave.dataBytes} : size;
}

}  // namespace archive
