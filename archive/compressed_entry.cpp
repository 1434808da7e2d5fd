#include <algorithm>

#include "archive/entry_writers.h"
#include "archive/lzss_decoder.h"
#include "archive/lzss_format.h"

namespace archive {

Outcome WriteCompressedEntry(OutputFolder& folder, ScratchSpace& scratch, EntryReader& entry, const std::string& name) {
  // The stream never reaches beyond the entry's own bytes.
  const CompressedHeader header = CompressedHeader::Read(entry.Head());
  const std::uint64_t packedLength =
      std::min<std::uint64_t>(header.packedLength, entry.Left() - CompressedHeader::kSize);

  // The stream is read and expanded a piece at a time and each piece handed
  // to the output as it is made, to be written while the next is made;
  // what unpackedSize asks beyond the stream's end is zeros.
  std::uint8_t* const output = scratch.Output();
  std::uint8_t* const input = scratch.StreamInput();
  EntryOutput file(folder, name);
  const Outcome opened = OpenOutput(folder, file, entry, CompressedHeader::kSize, header.unpackedSize,
                                    output != nullptr && input != nullptr);
  if (opened != Outcome::Written) return opened;
  const StreamResult result = DecodeStreamInPieces(
      packedLength, [&](std::uint8_t* into, std::size_t n) { return entry.Read(into, n); }, header.unpackedSize,
      {input, output, folder.PieceSize()},
      [&](const std::uint8_t* piece, std::size_t n) { return file.Write(piece, n); });
  // The sink stops the decoding only where the system refused a write.
  if (result.end == StreamResult::End::kStopped) return file.Result();
  if (result.end == StreamResult::End::kReadFailed) return file.Drop(Outcome::ReadError);
  return file.Finish(header.unpackedSize - result.produced);
}

std::uint64_t CompressedOutputSize(const std::uint8_t* head, std::uint64_t) {
  return CompressedHeader::Read(head).unpackedSize;
}

}  // namespace archive
