#include <algorithm>

#include "archive/entry_writers.h"
#include "archive/lzss_decoder.h"
#include "archive/lzss_format.h"

namespace archive {

Outcome WriteCompressedEntry(OutputFolder& folder, const std::uint8_t* entry, const IndexEntry& record,
                             const std::string& name) {
  if (record.size < CompressedHeader::kSize) return WriteRawEntry(folder, entry, record, name);

  // The stream never reaches beyond the entry's own bytes.
  const CompressedHeader header = CompressedHeader::Read(entry);
  const std::uint32_t packedLength =
      std::min<std::uint32_t>(header.packedLength, record.size - CompressedHeader::kSize);

  // The stream is expanded a piece at a time and each piece written as it
  // is made; what unpackedSize asks beyond the stream's end is zeros.
  std::uint8_t* const buffer = folder.Buffer();
  if (buffer == nullptr) return Outcome::OutOfMemory;
  EntryOutput output(folder, name);
  if (const Outcome created = output.Create(); created != Outcome::Written) return created;
  LzssDecoder decoder(entry + CompressedHeader::kSize, packedLength);
  bool written = true;
  const std::uint64_t produced = decoder.DecodeInPieces(
      header.unpackedSize, buffer, folder.PieceSize(),
      [&](const std::uint8_t* piece, std::size_t size) { return written = output.Write(piece, size); });
  if (!written) return Outcome::WriteError;
  return output.Finish(header.unpackedSize - produced);
}

}  // namespace archive
