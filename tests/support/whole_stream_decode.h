#pragma once

// The program's decoder called on a stream that lies whole in memory, as the
// tests, the benchmarks and the fuzz targets call it: at once, or a piece of
// output at a time.

#include <cstddef>
#include <cstdint>

#include "archive/lzss_decoder.h"

namespace fixture {

// Expands an LZSS stream of packedLength bytes into destination, which holds
// unpackedSize bytes; stops at the end of either and returns how many bytes
// it produced. Bytes it does not produce are left as they are.
std::size_t LzssDecode(const std::uint8_t* source, std::uint8_t* destination, std::size_t packedLength,
                       std::size_t unpackedSize);

// Decodes the whole stream of a decoder made from it, at most unpackedSize
// bytes, into `buffer` (kHistory + pieceSize bytes) a piece of at most
// pieceSize bytes at a time, handing each piece to `sink` in order; returns
// how many bytes were produced in all. A sink that returns false stops the
// decoding after its piece.
std::uint64_t DecodeInPieces(archive::LzssDecoder& decoder, std::uint64_t unpackedSize, std::uint8_t* buffer,
                             std::size_t pieceSize, const archive::LzssDecoder::PieceSink& sink);

}  // namespace fixture
