#include <algorithm>

#include "app/Unit1.h"
#include "archive/lzss_decoder.h"
#include "archive/messages.h"
#include "platform/application.h"

using namespace vcl;
using namespace archive;

namespace {

// "B1", packedLength (32 bits), unpackedSize (32 bits), then the stream.
constexpr std::size_t kCompressedHeaderSize = 10;

}  // namespace

bool TForm1::WriteCompressedEntry(const std::uint8_t* entry, const IndexEntry& record, const std::string& name) {
  if (record.size < kCompressedHeaderSize) return WriteRawEntry(entry, record, name);

  // The stream never reaches beyond the entry's own bytes.
  const std::uint32_t packedLength = std::min<std::uint32_t>(LoadLE32(entry + 2), record.size - kCompressedHeaderSize);
  const std::uint32_t unpackedSize = LoadLE32(entry + 6);

  // The stream is expanded a piece at a time and each piece written as it
  // is made; what unpackedSize asks beyond the stream's end is zeros.
  std::uint8_t* const buffer = OutputBuffer(name);
  if (buffer == nullptr) return false;
  OutputFile file;
  CreateOutputFile(file, name);
  LzssDecoder decoder(entry + kCompressedHeaderSize, packedLength);
  const std::uint64_t produced = decoder.DecodeInPieces(
      unpackedSize, buffer, OutputPieceSize,
      [&](const std::uint8_t* piece, std::size_t size) { WriteOutput(file, name, piece, size); });
  FinishOutputFile(file, name, unpackedSize - produced);
  return true;
}
