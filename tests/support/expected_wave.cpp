#include "tests/support/expected_wave.h"

#include "archive/sample_table.h"

namespace fixture {

// Rates and block sizes doubled, as 8-bit codes become 16-bit samples; the
// format tag and the channels as the entry names them.
Bytes ExpectedWaveHeader(const SoundFormat& format, std::uint32_t n) {
  Bytes h = ToBytes("RIFF");
  AppendLE32(h, 2 * n + 36);
  h = Concat({h, ToBytes("WAVEfmt ")});
  AppendLE32(h, 16);
  AppendLE16(h, format.formatTag);
  AppendLE16(h, format.channels);
  AppendLE32(h, format.sampleRate);
  AppendLE32(h, format.bytesPerSecond * 2);
  AppendLE16(h, static_cast<std::uint16_t>(format.blockAlign * 2));
  AppendLE16(h, 16);
  h = Concat({h, ToBytes("data")});
  AppendLE32(h, 2 * n);
  return h;
}

Bytes ExpectedWave(const SoundFormat& format, const Bytes& codes, std::uint32_t n) {
  Bytes wav = ExpectedWaveHeader(format, n);
  wav.reserve(wav.size() + 2 * std::size_t{n});
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::int16_t sample = i < codes.size() ? archive::SampleTable[codes[i]] : 0;
    AppendLE16(wav, static_cast<std::uint16_t>(sample));
  }
  return wav;
}

}  // namespace fixture
