// Any bytes, converted as an archive the user picked. Whatever they hold, the
// conversion ends in one of its defined outcomes, writes nothing outside its
// output folder and never more files than entries it took; the sanitizers
// see to it that no byte is used that was not read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/archive_format.h"
#include "archive/messages.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/target_sandbox.h"
#include "tests/support/conversion_sandbox.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sandbox::ConversionSandbox& box = sandbox::TargetSandbox();
  const sandbox::Outcome outcome = box.Convert(sandbox::Bytes(data, data + size));
  const std::string path = box.ArchivePath();

  FUZZ_CHECK(outcome.strays.empty());

  // The driver stops at its first complaint, so there is at most one message,
  // and it is one of the conversion's own, naming the archive or an entry.
  FUZZ_CHECK(outcome.messages.size() <= 1);
  const std::string message = outcome.messages.empty() ? std::string() : outcome.messages.front();
  const bool endsProcess = StartsWith(message, archive::kOpenErrorText) || StartsWith(message, archive::kWriteErrorText);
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
  FUZZ_CHECK(outcome.files.size() <= static_cast<std::size_t>(outcome.progressPosition));
  // Without a complaint every entry was converted.
  if (outcome.messages.empty()) {
    FUZZ_CHECK(outcome.progressMax == header.entryCount && outcome.progressPosition == header.entryCount);
  }
  return 0;
}
