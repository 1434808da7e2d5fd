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
#include "archive/archive_format.h"
#include "archive/messages.h"
#include "archive/sample_table.h"
#include "fuzz/fuzz_check.h"
#include "platform/scripted/script.h"
#include "fuzz/target_sandbox.h"
#include "platform/paths.h"
#include "platform/text.h"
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
  const std::uint16_t tag = size >= 2 ? archive::LoadLE16(entry) : 0;
  if (tag == archive::kCompressedTag && size >= 10) {
    const std::uint32_t packed = std::min<std::uint32_t>(archive::LoadLE32(entry + 2), size - 10);
    Bytes out(archive::LoadLE32(entry + 6), 0);
    fixture::PlainLzssDecode(entry + 10, out.data(), packed, out.size());
    return out;
  }
  if (tag == archive::kSoundTag && size >= 46) {
    const std::uint32_t total = archive::LoadLE32(entry + 4), n = archive::LoadLE32(entry + 42);
    if (2 * std::uint64_t{n} + 36 > 0xFFFFFFFF) return stored;
    const fixture::SoundFormat format{archive::LoadLE16(entry + 20), archive::LoadLE16(entry + 22),
                                      archive::LoadLE32(entry + 24), archive::LoadLE32(entry + 28),
                                      archive::LoadLE16(entry + 32), archive::LoadLE16(entry + 34)};
    Bytes wav = fixture::ExpectedWaveHeader(format, n);
    const std::uint64_t codes = std::min<std::uint64_t>({total >= 46 ? total - 46u : 0u, size - 46u, n});
    wav.resize(wav.size() + 2 * std::uint64_t{n}, 0);
    for (std::uint64_t i = 0; i < codes; ++i)
      archive::StoreLE16(&wav[44 + 2 * i], static_cast<std::uint16_t>(archive::SampleTable[entry[46 + i]]));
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sandbox::ConversionSandbox& box = sandbox::TargetSandbox();
  const std::string path = box.ArchivePath();
  fixture::WriteFile(path, Bytes(data, data + size));

  // What is in the output folder before the conversion, and under which
  // entry's name.
  Planted planted = Planted::Nothing;
  std::string plantedName;
  if (size >= archive::kHeaderSize && std::equal(data, data + 4, archive::kMagic) &&
      archive::ParseHeader(data).entryCount > 0) {
    const archive::ArchiveHeader header = archive::ParseHeader(data);
    planted = static_cast<Planted>(data[4] % 5);
    const std::uint64_t record = header.indexOffset + std::uint64_t{16} * (data[5] % header.entryCount);
    if (record + 16 <= size) {
      archive::IndexEntry entry = archive::ParseIndexEntry(data + record);
      std::size_t length = 0;
      while (length < archive::kNameSize && entry.name[length] != 0) ++length;
      plantedName = vcl::DecodeShiftJis(entry.name, length).value_or(std::string());
    }
    if (!vcl::IsSafeFileName(plantedName, vcl::NativePathStyle)) planted = Planted::Nothing;
  }
  // Header byte 6, which the program never reads either, as the event
  // processing at which the user clicks 中止: 0 never, k before entry k - 1.
  const std::optional<unsigned long long> stopAt =
      size > 6 && data[6] != 0 ? std::optional<unsigned long long>(data[6] - 1u) : std::nullopt;
  const sandbox::Outcome outcome = box.Run([&](TForm1& form) {
    const std::string at = form.BaseDir + plantedName;
    if (planted == Planted::RegularFile) fixture::WriteFile(at, {'o', 'l', 'd'});
    if (planted == Planted::Link) fs::create_symlink(path + ".outside", at);
    if (planted == Planted::Fifo) mkfifo(at.c_str(), 0600);
    if (planted == Planted::Folder) fs::create_directory(at);
    form.StopRequested = false;
    form.StopButton->Enabled = true;
    form.ProgressBar->Max = 0;
    form.ProgressBar->Position = 0;
    vcl::script::ScheduleStop(form, stopAt);
    form.ConvertArchive(path);
    vcl::script::ScheduleStop(form, std::nullopt);
  });
  const bool plantedBlocks = planted == Planted::Fifo || planted == Planted::Folder;

  // A link is replaced, never followed: nothing appears where it pointed.
  FUZZ_CHECK(!fs::exists(fs::symlink_status(path + ".outside")));
  // Only what was planted may be other than a file: a FIFO or folder that
  // was never opened, a link whose entry was never reached (a reached one
  // is a file now, which the comparison of files below sees).
  FUZZ_CHECK(outcome.strays.empty() || ((plantedBlocks || planted == Planted::Link) &&
                                        outcome.strays == std::vector<std::string>{"out/" + plantedName}));

  // The driver stops at its first complaint, so there is at most one message,
  // and it is one of the conversion's own, naming the archive or an entry.
  FUZZ_CHECK(outcome.messages.size() <= 1);
  const std::string message = outcome.messages.empty() ? std::string() : outcome.messages.front();
  const bool endsProcess =
      StartsWith(message, archive::kOpenErrorText) || StartsWith(message, archive::kWriteErrorText);
  FUZZ_CHECK(outcome.messages.empty() || endsProcess || message == archive::kNotConvertibleText + path ||
             message == archive::kReadErrorText + path || StartsWith(message, archive::kOutOfMemoryText));
  // Only the failure step of an output file ends the process, always with 1.
  FUZZ_CHECK(outcome.exitStatus.has_value() == endsProcess);
  FUZZ_CHECK(!outcome.exitStatus || *outcome.exitStatus == 1);

  const bool isArchive = size >= archive::kHeaderSize && message != archive::kNotConvertibleText + path;
  if (!isArchive) {
    FUZZ_CHECK(outcome.files.empty() && outcome.progressMax == 0);
    return 0;
  }
  const archive::ArchiveHeader header = archive::ParseHeader(data);
  // Each entry taken makes at most one file and then advances the progress
  // bar, so there are never more files than that, nor than entries.
  FUZZ_CHECK(outcome.progressPosition <= header.entryCount);
  // A planted regular file is one more.
  FUZZ_CHECK(outcome.files.size() <=
             static_cast<std::size_t>(outcome.progressPosition) + (planted == Planted::RegularFile ? 1 : 0));
  // Without a complaint every entry was converted, or every one before the
  // click on 中止.
  if (outcome.messages.empty()) {
    const unsigned long long taken = std::min<unsigned long long>(header.entryCount, stopAt.value_or(~0ull));
    FUZZ_CHECK(outcome.progressMax == header.entryCount && outcome.progressPosition == static_cast<int>(taken));
  }
  // A stop is never late: no entry after the click is taken.
  if (stopAt) FUZZ_CHECK(static_cast<unsigned long long>(outcome.progressPosition) <= *stopAt);

  // The entries taken, in order, each with its name and expected bytes; a
  // later one of a name replaces the earlier.
  std::map<std::string, Bytes> expected;
  if (planted == Planted::RegularFile) expected[plantedName] = {'o', 'l', 'd'};
  std::uint64_t position = archive::kDataAreaOffset;
  for (int i = 0; i < outcome.progressPosition; ++i) {
    const archive::IndexEntry record = archive::ParseIndexEntry(data + header.indexOffset + 16 * std::uint64_t(i));
    std::size_t length = 0;
    while (length < archive::kNameSize && record.name[length] != 0) ++length;
    const std::optional<std::string> name = vcl::DecodeShiftJis(record.name, length);
    FUZZ_CHECK(name.has_value());
    CheckNameRules(*name);
    // A name that would leave the folder, or one blocked by what was
    // planted, ends the process before the progress bar moves.
    FUZZ_CHECK(vcl::IsSafeFileName(*name, vcl::NativePathStyle));
    FUZZ_CHECK(!(plantedBlocks && *name == plantedName));
    expected[*name] = ExpectedOutput(data + position, record.size);
    position += record.size;
  }
  // Every file is exactly as expected, also when the process ended: an
  // entry's name holds what was there before (the planted file, an earlier
  // entry's output) or the complete new output, never a part of it, and no
  // temporary file of the tool's is left beside them.
  std::vector<std::string> names;
  for (const auto& [name, bytes] : expected) {
    names.push_back(name);
    FUZZ_CHECK(box.ReadOutput(name) == bytes);
  }
  FUZZ_CHECK(outcome.files == names);
  return 0;
}
