// Any bytes, converted as an archive the user picked. Whatever they hold, the
// conversion ends in one of its defined outcomes, writes nothing outside its
// output folder and never more files than entries it took, and every file
// it leaves has the name and the bytes an expectation made here without the
// program's writers says; the sanitizers see to it that no byte is used that
// was not read.
//
// Header bytes 4 and 5, which the program never reads, put something in the
// output folder first, under the name of one of the entries: a regular
// file, a link to a file outside, a FIFO or a folder.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "app/Unit1.h"
#include "app/conversion_messages.h"
#include "archive/archive_format.h"
#include "archive/lzss_format.h"
#include "archive/sample_table.h"
#include "archive/sound_format.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/target_sandbox.h"
#include "platform/system/paths.h"
#include "platform/system/text.h"
#include "tests/support/archive_builder.h"
#include "tests/support/expected_wave.h"
#include "tests/support/conversion_sandbox.h"
#include "tests/support/plain_lzss_decode.h"

namespace {

namespace fs = std::filesystem;
using sandbox::Bytes;

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

enum class Planted { Nothing, RegularFile, Link, Fifo, Folder };

// The output an entry must make, from the format alone: the plain decoder
// for "B1", the sample table for "PW", else the entry as stored.
Bytes ExpectedOutput(const std::uint8_t* entry, std::uint32_t size) {
  const Bytes stored(entry, entry + size);
  using archive::CompressedHeader;
  using archive::SoundHeader;
  const std::uint16_t tag = size >= archive::kTagSize ? archive::LoadLE16(entry) : 0;
  if (tag == archive::kCompressedTag && size >= CompressedHeader::kSize) {
    const CompressedHeader header = CompressedHeader::Read(entry);
    const std::uint32_t packed = std::min<std::uint32_t>(header.packedLength, size - CompressedHeader::kSize);
    Bytes out(header.unpackedSize, 0);
    fixture::PlainLzssDecode(entry + CompressedHeader::kSize, out.data(), packed, out.size());
    return out;
  }
  if (tag == archive::kSoundTag && size >= SoundHeader::kSize) {
    const SoundHeader sound = SoundHeader::Read(entry);
    const std::uint32_t total = sound.totalLength, n = sound.dataLength;
    if (2 * std::uint64_t{n} + archive::WaveHeader::kRiffOverhead > archive::WaveHeader::kMaxRiffSize) return stored;
    Bytes wav = fixture::ExpectedWaveHeader(sound.format, n);
    const std::uint64_t codes = std::min<std::uint64_t>(
        {total >= SoundHeader::kSize ? total - SoundHeader::kSize : 0u, size - SoundHeader::kSize, n});
    wav.resize(wav.size() + 2 * std::uint64_t{n}, 0);
    for (std::uint64_t i = 0; i < codes; ++i) {
      archive::StoreLE16(&wav[archive::WaveHeader::kSize + 2 * i],
                         static_cast<std::uint16_t>(archive::SampleTable[entry[SoundHeader::kSize + i]]));
    }
    return wav;
  }
  return stored;
}

// Both systems' rule for a name that stays inside its folder: Windows'
// is the stricter, and neither lets a separator or a step up through.
void CheckNameRules(const std::string& name) {
  const bool posix = vcl::IsSafeFileName(name, vcl::PathStyle::Posix);
  const bool windows = vcl::IsSafeFileName(name, vcl::PathStyle::Windows);
  FUZZ_CHECK(!windows || posix);
  if (posix)
    FUZZ_CHECK(name != "." && name != ".." && !name.empty() && name.find_first_of("/\\:") == std::string::npos);
}

// A record's name as text: up to its first NUL, at most 12 bytes.
std::optional<std::string> RecordName(const archive::IndexEntry& record) {
  std::size_t length = 0;
  while (length < archive::IndexEntry::kNameSize && record.name[length] != 0) ++length;
  return vcl::DecodeShiftJis(record.name, length);
}

// What is in the output folder before the conversion, and under which
// entry's name: header bytes 4 and 5, which the program never reads.
struct Plant {
  Planted kind = Planted::Nothing;
  std::string name;
};

Plant PlantOf(const std::uint8_t* data, std::size_t size) {
  Plant plant;
  if (size < archive::ArchiveHeader::kSize || !std::equal(data, data + 4, archive::kMagic)) return plant;
  const archive::ArchiveHeader header = archive::ArchiveHeader::Read(data);
  if (header.entryCount == 0) return plant;
  plant.kind = static_cast<Planted>(data[4] % 5);
  const std::uint64_t record =
      header.indexOffset + std::uint64_t{archive::IndexEntry::kSize} * (data[5] % header.entryCount);
  if (record + archive::IndexEntry::kSize <= size) {
    plant.name = RecordName(archive::IndexEntry::Read(data + record)).value_or(std::string());
  }
  if (!vcl::IsSafeFileName(plant.name, vcl::NativePathStyle)) plant.kind = Planted::Nothing;
  return plant;
}

void PutPlant(const Plant& plant, const std::string& folderPrefix, const std::string& outside) {
  const std::string at = folderPrefix + plant.name;
  if (plant.kind == Planted::RegularFile) fixture::WriteFile(at, {'o', 'l', 'd'});
  if (plant.kind == Planted::Link) fs::create_symlink(outside, at);
  if (plant.kind == Planted::Fifo) mkfifo(at.c_str(), 0600);
  if (plant.kind == Planted::Folder) fs::create_directory(at);
}

// The driver stops at its first complaint, so there is at most one message,
// and it is one of the conversion's own, naming the archive or an entry;
// only the failure step of an output file ends the process, always with 1.
// Returns the message, empty without one.
std::string CheckMessage(const sandbox::Outcome& outcome, const std::string& path) {
  FUZZ_CHECK(outcome.messages.size() <= 1);
  const std::string message = outcome.messages.empty() ? std::string() : outcome.messages.front();
  const bool endsProcess = StartsWith(message, kOpenErrorText) || StartsWith(message, kWriteErrorText);
  FUZZ_CHECK(outcome.messages.empty() || endsProcess || message == kNotConvertibleText + path ||
             message == kReadErrorText + path || StartsWith(message, kOutOfMemoryText));
  FUZZ_CHECK(outcome.exitStatus.has_value() == endsProcess);
  FUZZ_CHECK(!outcome.exitStatus || *outcome.exitStatus == 1);
  return message;
}

// The files the first `taken` entries must leave, each under its name with
// its expected bytes, a later one of a name replacing the earlier, beside a
// planted regular file; each entry's name checked on the way.
std::map<std::string, Bytes> ExpectedFiles(const std::uint8_t* data, int taken, const Plant& plant) {
  const archive::ArchiveHeader header = archive::ArchiveHeader::Read(data);
  const bool plantBlocks = plant.kind == Planted::Fifo || plant.kind == Planted::Folder;
  std::map<std::string, Bytes> expected;
  if (plant.kind == Planted::RegularFile) expected[plant.name] = {'o', 'l', 'd'};
  std::uint64_t position = archive::kDataAreaOffset;
  for (int i = 0; i < taken; ++i) {
    const archive::IndexEntry record =
        archive::IndexEntry::Read(data + header.indexOffset + archive::IndexEntry::kSize * std::uint64_t(i));
    const std::optional<std::string> name = RecordName(record);
    FUZZ_CHECK(name.has_value());
    CheckNameRules(*name);
    // A name that would leave the folder, or one blocked by what was
    // planted, ends the process before the progress bar moves.
    FUZZ_CHECK(vcl::IsSafeFileName(*name, vcl::NativePathStyle));
    FUZZ_CHECK(!(plantBlocks && *name == plant.name));
    expected[*name] = ExpectedOutput(data + position, record.size);
    position += record.size;
  }
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sandbox::ConversionSandbox& box = sandbox::TargetSandbox();
  const std::string path = box.ArchivePath();
  fixture::WriteFile(path, Bytes(data, data + size));

  const Plant plant = PlantOf(data, size);
  // Header byte 6, which the program never reads either, as the event
  // processing at which the user clicks 中止: 0 never, k before entry k - 1.
  const std::optional<unsigned long long> stopAt =
      size > 6 && data[6] != 0 ? std::optional<unsigned long long>(data[6] - 1u) : std::nullopt;
  const sandbox::Outcome outcome = box.Run([&](TForm1& form) {
    PutPlant(plant, form.BaseDir, path + ".outside");
    form.StopRequested = false;
    form.StopButton->Enabled = true;
    form.ProgressBar->Max = 0;
    form.ProgressBar->Position = 0;
    box.StopAfter(stopAt);
    form.ConvertArchive(path);
  });
  const bool plantBlocks = plant.kind == Planted::Fifo || plant.kind == Planted::Folder;

  // A link is replaced, never followed: nothing appears where it pointed.
  FUZZ_CHECK(!fs::exists(fs::symlink_status(path + ".outside")));
  // Only what was planted may be other than a file: a FIFO or folder that
  // was never opened, a link whose entry was never reached (a reached one
  // is a file now, which the comparison of files below sees).
  FUZZ_CHECK(outcome.strays.empty() || ((plantBlocks || plant.kind == Planted::Link) &&
                                        outcome.strays == std::vector<std::string>{"out/" + plant.name}));

  const std::string message = CheckMessage(outcome, path);
  const bool isArchive = size >= archive::ArchiveHeader::kSize && message != kNotConvertibleText + path;
  if (!isArchive) {
    FUZZ_CHECK(outcome.files.empty() && outcome.progressMax == 0);
    return 0;
  }
  const archive::ArchiveHeader header = archive::ArchiveHeader::Read(data);
  // Each entry taken makes at most one file and then advances the progress
  // bar, so there are never more files than that, nor than entries.
  FUZZ_CHECK(outcome.progressPosition <= header.entryCount);
  // A planted regular file is one more.
  FUZZ_CHECK(outcome.files.size() <=
             static_cast<std::size_t>(outcome.progressPosition) + (plant.kind == Planted::RegularFile ? 1 : 0));
  // Without a complaint every entry was converted, or every one before the
  // click on 中止.
  if (outcome.messages.empty()) {
    const unsigned long long taken = std::min<unsigned long long>(header.entryCount, stopAt.value_or(~0ull));
    FUZZ_CHECK(outcome.progressMax == header.entryCount && outcome.progressPosition == static_cast<int>(taken));
  }
  // A stop is never late: no entry after the click is taken.
  if (stopAt) FUZZ_CHECK(static_cast<unsigned long long>(outcome.progressPosition) <= *stopAt);

  // Every file is exactly as expected, also when the process ended: an
  // entry's name holds what was there before (the planted file, an earlier
  // entry's output) or the complete new output, never a part of it, and no
  // temporary file of the tool's is left beside them.
  std::vector<std::string> names;
  for (const auto& [name, bytes] : ExpectedFiles(data, outcome.progressPosition, plant)) {
    names.push_back(name);
    FUZZ_CHECK(box.ReadOutput(name) == bytes);
  }
  FUZZ_CHECK(outcome.files == names);
  return 0;
}
