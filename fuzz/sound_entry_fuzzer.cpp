// WriteSoundEntry on any entry bytes: an archive of one entry tagged "PW",
// converted by the converter alone. The file that comes out is checked byte for byte against a WAV
// file built here from the header's fields, or against the entry itself when
// it must stay as stored; an output the disk cannot take must leave no file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/conversion.h"
#include "archive/sound_format.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/target_sandbox.h"
#include "tests/support/archive_builder.h"
#include "tests/support/expected_wave.h"
#include "tests/support/recording_host.h"

namespace {

using archive::SoundHeader;
using archive::WaveHeader;
using sandbox::Bytes;

const char kName[] = "SOUND.WAV";

// The file the writer must make: the header the entry's format block and N
// call for, then N samples, one per code up to what the entry holds and
// totalLength names, zeros after them.
Bytes ExpectedWave(const std::uint8_t* entry, std::size_t size) {
  const SoundHeader sound = SoundHeader::Read(entry);
  const std::size_t codesEnd = std::max(SoundHeader::kSize, std::min<std::size_t>(sound.totalLength, size));
  return fixture::ExpectedWave(sound.format, Bytes(entry + SoundHeader::kSize, entry + codesEnd), sound.dataLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < archive::kTagSize || data[0] != 'P' || data[1] != 'W') return 0;
  const Bytes entry(data, data + size);

  sandbox::ConversionSandbox& box = sandbox::TargetSandbox();
  fixture::WriteFile(box.ArchivePath(), fixture::ArchiveBuilder().Add(kName, entry).Build());
  fixture::RecordingHost host;
  const sandbox::Outcome outcome =
      box.Run([&](TForm1&) { archive::ConvertEntries(box.ArchivePath(), box.OutputPrefix(), host); });
  FUZZ_CHECK(outcome.strays.empty() && outcome.messages.empty() && !outcome.exitStatus);
  FUZZ_CHECK(host.reports.size() == 1);
  const archive::Outcome written = host.reports.front().first;

  // Too short for its header, or too long for a WAV file's 32-bit sizes: the
  // entry is written as stored.
  const std::uint64_t dataBytes = size < SoundHeader::kSize ? 0 : 2 * std::uint64_t{SoundHeader::Read(data).dataLength};
  const bool stored = size < SoundHeader::kSize || dataBytes + WaveHeader::kRiffOverhead > WaveHeader::kMaxRiffSize;
  const std::uint64_t outputSize = stored ? size : WaveHeader::kSize + dataBytes;

  if (outputSize > sandbox::kTargetFileSizeCap) {
    FUZZ_CHECK(written == archive::Outcome::WriteError);
    FUZZ_CHECK(outcome.files.empty());
    return 0;
  }
  FUZZ_CHECK(written == archive::Outcome::Written);
  FUZZ_CHECK(box.ReadOutput(kName) == (stored ? entry : ExpectedWave(data, size)));
  return 0;
}
