#include "tests/support/every_kind_archive.h"

#include "tests/support/expected_wave.h"

namespace fixture {

namespace {

const SoundFormat kMono{1, 1, 22050, 22050, 1, 8};
const SoundFormat kStereo{1, 2, 44100, 88200, 2, 8};

// 8-bit pixels, 32 to a row: a gradient, then rows that repeat the row above
// with one pixel changed, as the game's pictures do, so that the stream holds
// literals and long references both.
Bytes Picture() {
  Bytes picture;
  for (int x = 0; x < 32; ++x) picture.push_back(static_cast<std::uint8_t>(0x40 + 3 * x));
  for (int y = 1; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) picture.push_back(picture[picture.size() - 32]);
    picture[picture.size() - 32 + static_cast<std::size_t>(2 * y)] = static_cast<std::uint8_t>(y);
  }
  return picture;
}

Bytes AllCodes() {
  Bytes codes;
  for (int c = 0; c < 256; ++c) codes.push_back(static_cast<std::uint8_t>(c));
  return codes;
}

Bytes Codes(std::size_t count) {
  Bytes codes;
  for (std::size_t i = 0; i < count; ++i) codes.push_back(static_cast<std::uint8_t>(i * 37));
  return codes;
}

KindEntry Stored(const std::string& name, const Bytes& bytes) { return {name, bytes, name, bytes}; }

}  // namespace

std::vector<KindEntry> EveryKindEntries() {
  const Bytes shortCompressed = {'B', '1', 4, 0, 0};
  return {
      Stored("README.TXT", ToBytes("ポルテミナ\r\nstored as it is\r\n")),
      Stored("EMPTY.BIN", {}),
      Stored("ONE.BIN", {'B'}),
      {"PIC.BMP", CompressedEntry(Picture()), "PIC.BMP", Picture()},
      Stored("SHORT.B1", shortCompressed),
      {"SE01.WAV", SoundEntry(kMono, AllCodes()), "SE01.WAV", ExpectedWave(kMono, AllCodes(), 256)},
      // Not a multiple of four codes, so that the expansion ends inside a word.
      {"BGM.WAV", SoundEntry(kStereo, Codes(38)), "BGM.WAV", ExpectedWave(kStereo, Codes(38), 38)},
      {"PAD.WAV", SoundEntry(kMono, Codes(4), {}, 10), "PAD.WAV", ExpectedWave(kMono, Codes(4), 10)},
      Stored("SHORT.PW", ToBytes("PW\x01\x02")),
      {"\x95\x5C\x8E\xA6.TXT", ToBytes("shift-jis name"), "表示.TXT", ToBytes("shift-jis name")},
      Stored("ABCDEFGH.DAT", ToBytes("twelve-byte name")),
      Stored("NOTB1.DAT", ToBytes("b1 in lower case is stored")),
  };
}

ArchiveBuilder EveryKindArchive() {
  ArchiveBuilder builder;
  for (const KindEntry& e : EveryKindEntries()) builder.Add(e.name, e.entry);
  return builder;
}

}  // namespace fixture
