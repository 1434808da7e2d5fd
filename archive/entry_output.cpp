#include <cstdio>
#include <cstring>
#include <new>

#include "app/Unit1.h"
#include "archive/lzss_decoder.h"
#include "archive/messages.h"
#include "platform/application.h"
#include "platform/paths.h"
#include "platform/text.h"

using namespace vcl;
using namespace archive;

std::optional<std::string> TForm1::EntryName(const IndexEntry& record) {
  // A 12-byte name has no NUL; it still ends after its twelfth byte.
  std::size_t length = 0;
  while (length < kNameSize && record.name[length] != 0) ++length;
  return DecodeShiftJis(record.name, length);
}

void TForm1::CreateOutputFile(OutputFile& file, const std::string& name) {
  // A name that would leave the output folder is a file that cannot be
  // created, like any other: the same message, the same end.
  if (!IsSafeFileName(name) || !file.Create(BaseDir + name)) {
    ShowMessage(kOpenErrorText + name);
    Halt(1);
  }
}

void TForm1::WriteOutput(OutputFile& file, const std::string& name, const std::uint8_t* bytes, std::size_t size) {
  if (file.Write(bytes, size)) return;
  // A partial file would pass for the entry; it goes, and the process ends
  // as when the file cannot be created.
  file.Remove();
  ShowMessage(kWriteErrorText + name);
  Halt(1);
}

void TForm1::FinishOutputFile(OutputFile& file, const std::string& name, std::uint64_t zeros) {
  if (file.AppendZeros(zeros) && file.Close()) return;
  file.Remove();
  ShowMessage(kWriteErrorText + name);
  Halt(1);
}

std::uint8_t* TForm1::OutputBuffer(const std::string& name) {
  if (!outputBuffer_ || outputBufferPieceSize_ != OutputPieceSize) {
    outputBuffer_.reset(new (std::nothrow) std::uint8_t[LzssDecoder::kHistory + OutputPieceSize]);
    outputBufferPieceSize_ = OutputPieceSize;
  }
  if (!outputBuffer_) ShowMessage(kOutOfMemoryText + name);
  return outputBuffer_.get();
}

bool TForm1::WriteRawEntry(const std::uint8_t* entry, const IndexEntry& record, const std::string& name) {
  // A stored entry's bytes are its output, already whole in memory.
  OutputFile file;
  CreateOutputFile(file, name);
  WriteOutput(file, name, entry, record.size);
  FinishOutputFile(file, name, 0);
  return true;
}
