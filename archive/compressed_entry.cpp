#include <algorithm>

#include "archive/entry_writers.h"
#include "archive/lzss_decoder.h"
#include "archive/lzss_format.h"

namespace archive {

Outcome WriteCompressedEntry(OutputFolder& folder, EntryReader& entry, const std::string& name) {
  const std::uint64_t size = entry.Left();
  // The entry's head holds the whole header of any entry that has one.
  if (size < CompressedHeader::kSize) return WriteRawEntry(folder, entry, name);

  // The stream never reaches beyond the entry's own bytes.
  const CompressedHeader header = CompressedHeader::Read(entry.Head());
  const std::uint64_t packedLength = std::min<std::uint64_t>(header.packedLength, size - CompressedHeader::kSize);

  // The stream is read and expanded a piece at a time and each piece handed
  // to the output as it is made, to be written while the next is made;
  // what unpackedSize asks beyond the stream's end is zeros.
  std::uint8_t* const output = folder.Buffer();
  std::uint8_t* const input = folder.StreamBuffer();
  if (output == nullptr || input == nullptr || !folder.Pieces().Reserve()) return Outcome::OutOfMemory;
  EntryOutput file(folder, name);
  if (!file.CreateInPieces(header.unpackedSize)) return file.Result();
  std::size_t skipped = 0;
  entry.Next(CompressedHeader::kSize, skipped);
  const StreamResult result = DecodeStreamInPieces(
      packedLength, [&](std::uint8_t* into, std::size_t n) { return entry.Read(into, n); }, header.unpackedSize,
      {input, output, folder.PieceSize()},
      [&](const std::uint8_t* piece, std::size_t n) { return file.Write(piece, n); });
  // The sink stops the decoding only where the system refused a write.
  if (result.end == StreamResult::End::kStopped) return file.Result();
  if (result.end == StreamResult::End::kReadFailed) return file.Drop(Outcome::ReadError);
  return file.Finish(header.unpackedSize - result.produced);
}

}  // namespace archive
