#include <cstdio>
#include <cstring>

#include "app/Unit1.h"
#include "archive/messages.h"
#include "platform/application.h"
#include "platform/paths.h"
#include "platform/text.h"

using namespace vcl;
using namespace archive;

std::string TForm1::EntryName(const IndexEntry& record) {
  // A 12-byte name has no NUL; it still ends after its twelfth byte.
  std::size_t length = 0;
  while (length < kNameSize && record.name[length] != 0) ++length;
  return DecodeShiftJis(record.name, length);
}

void TForm1::WriteOutputFile(const std::string& name, const std::uint8_t* bytes, std::size_t size,
                             std::uint64_t zeros) {
  // A name that would leave the output folder is a file that cannot be
  // created, like any other: the same message, the same end.
  FileStream file = IsSafeFileName(name) ? OpenFileStream(BaseDir + name, "wb") : FileStream();
  if (!file) {
    ShowMessage(kOpenErrorText + name);
    Halt(1);
  }
  static const std::uint8_t kZeros[64 * 1024] = {};
  bool complete = std::fwrite(bytes, 1, size, file.get()) == size;
  while (complete && zeros > 0) {
    const std::size_t chunk = zeros < sizeof kZeros ? static_cast<std::size_t>(zeros) : sizeof kZeros;
    complete = std::fwrite(kZeros, 1, chunk, file.get()) == chunk;
    zeros -= chunk;
  }
  complete = std::fclose(file.release()) == 0 && complete;
  if (!complete) {
    // A partial file would pass for the entry; it goes, and the process ends
    // as when the file cannot be created.
    RemoveFile(BaseDir + name);
    ShowMessage(kWriteErrorText + name);
    Halt(1);
  }
}

bool TForm1::WriteRawEntry(const std::uint8_t* entry, const IndexEntry& record) {
  WriteOutputFile(EntryName(record), entry, record.size, 0);
  return true;
}
