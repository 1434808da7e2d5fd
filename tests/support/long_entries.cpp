/*
 * Builds one compressed and one sound entry, each paired with the file it must become, and sets
 * either of them between two short stored entries, so that a test can tell what was written before
 * it and what after.
 */
#include "tests/support/long_entries.h"

#include "tests/support/archive_builder.h"
#include "tests/support/expected_wave.h"
#include "tests/support/lzss_stream_encoder.h"
#include "tests/support/sample_data.h"

namespace fixture {

std::vector<LongEntry> LongEntries() {
  const Bytes picture = ImageLikeData(2 << 20, 31);
  // Each one-byte code becomes a 16-bit sample, so 1 MiB of codes gives 2 MiB of samples, as long
  // as the picture.
  const Bytes codes = RandomBytes(1 << 20, 32);
  const SoundFormat mono;
  // The fast encoder: the fixtures' own is meant for kilobytes.
  const Bytes stream = FastLzssEncode(picture);
  return {{"compressed",
           CompressedEntryWithStream(stream, static_cast<std::uint32_t>(stream.size()),
                                     static_cast<std::uint32_t>(picture.size())),
           picture},
          {"sound", SoundEntry(mono, codes), ExpectedWave(mono, codes, static_cast<std::uint32_t>(codes.size()))}};
}

Bytes LongArchive(const LongEntry& e) {
  return ArchiveBuilder()
      .Add("FIRST.TXT", ToBytes("first"))
      .Add("LONG.BIN", e.entry)
      .Add("NEXT.TXT", ToBytes("next"))
      .Build();
}

}  // namespace fixture
