// WriteSoundEntry on any entry bytes, as the driver hands over an entry
// tagged "PW". The file that comes out is checked byte for byte against a WAV
// file built here from the header's fields, or against the entry itself when
// it must stay as stored; an output the disk cannot take must leave no file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/Unit1.h"
#include "archive/archive_format.h"
#include "archive/messages.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/target_sandbox.h"
#include "tests/support/archive_builder.h"
#include "tests/support/expected_wave.h"

namespace {

using sandbox::Bytes;

const char kName[] = "SOUND.WAV";
constexpr std::size_t kSoundHeaderSize = 46;

// The file the writer must make: the header the entry's format block and N
// call for, then N samples, one per code up to what the entry holds and
// totalLength names, zeros after them.
Bytes ExpectedWave(const std::uint8_t* entry, std::size_t size) {
  const std::uint32_t totalLength = archive::LoadLE32(entry + 4);
  const std::uint32_t n = archive::LoadLE32(entry + 42);
  const fixture::SoundFormat format{archive::LoadLE16(entry + 20), archive::LoadLE16(entry + 22),
                                    archive::LoadLE32(entry + 24), archive::LoadLE32(entry + 28),
                                    archive::LoadLE16(entry + 32), archive::LoadLE16(entry + 34)};
  const std::size_t codesEnd = std::max(kSoundHeaderSize, std::min<std::size_t>(totalLength, size));
  return fixture::ExpectedWave(format, Bytes(entry + kSoundHeaderSize, entry + codesEnd), n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  archive::IndexEntry record{};
  std::memcpy(record.name, kName, sizeof kName - 1);
  record.size = static_cast<std::uint32_t>(size);
  const Bytes entry(data, data + size);

  sandbox::ConversionSandbox& box = sandbox::TargetSandbox();
  const sandbox::Outcome outcome = box.Run([&](TForm1& form) { form.WriteSoundEntry(entry.data(), record, kName); });
  FUZZ_CHECK(outcome.strays.empty());

  // Too short for its header, or too long for a WAV file's 32-bit sizes: the
  // entry is written as stored.
  const bool stored = size < kSoundHeaderSize || 2 * std::uint64_t{archive::LoadLE32(data + 42)} + 36 > 0xFFFFFFFF;
  const std::uint64_t outputSize = stored ? size : 44 + 2 * std::uint64_t{archive::LoadLE32(data + 42)};

  if (outputSize > sandbox::kTargetFileSizeCap) {
    FUZZ_CHECK(outcome.messages.size() == 1 && outcome.messages[0] == archive::kWriteErrorText + std::string(kName));
    FUZZ_CHECK(outcome.exitStatus == 1);
    FUZZ_CHECK(outcome.files.empty());
    return 0;
  }
  FUZZ_CHECK(outcome.messages.empty() && !outcome.exitStatus);
  FUZZ_CHECK(box.ReadOutput(kName) == (stored ? entry : ExpectedWave(data, size)));
  return 0;
}
