#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "archive/lzss_format.h"

namespace archive {

// The LZSS decoder of "B1" entries, able to stop when its output is full or
// its input used up and go on at the next call, so that a long entry can be
// decoded a piece at a time, from one small input buffer into one small
// output buffer.
//
// The stream comes whole, from memory, or a piece at a time into an input
// buffer the caller gives:
//
//   LzssDecoder decoder(LzssDecoder::InputBuffer{input, LzssDecoder::kInputBufferSize});
//   while (...) {
//     if (decoder.NeedsInput()) {
//       const LzssDecoder::Space space = decoder.InputSpace();
//       const std::size_t n = read up to space.size bytes into space.data;
//       decoder.InputArrived(n, whether those are the stream's last bytes);
//     }
//     out = decoder.Decode(out, outEnd, produced);
//   }
//
// DecodeStreamInPieces below is that loop, with the output in pieces too.
class LzssDecoder {
 public:
  // The whole stream, packedLength bytes at source.
  LzssDecoder(const std::uint8_t* source, std::size_t packedLength);

  // A stream that arrives in pieces, through an input buffer of `capacity`
  // bytes (at least kMinInputBufferSize; kInputBufferSize is a good size).
  // The buffer belongs to the decoder until it is destroyed. A type of its
  // own, so that a stream in writable memory is never taken for a buffer.
  struct InputBuffer {
    std::uint8_t* data;
    std::size_t capacity;
  };
  explicit LzssDecoder(InputBuffer buffer);

  // Decodes into [out, outEnd) and returns where the output stopped: at
  // outEnd; or earlier when the stream has ended (Ended()) or the decoder
  // needs more input first (NeedsInput()). `produced` counts the output
  // bytes before this call; the last min(produced, 4096) of them must lie
  // in memory right before `out`, as the stream's references reach that far
  // back. A stream given whole leaves the bytes past the returned end as
  // they are; a stream in pieces may have stored bytes there when it stopped
  // for input, which are overwritten as the output goes on: the output is
  // only what lies before the returned end.
  std::uint8_t* Decode(std::uint8_t* out, std::uint8_t* outEnd, std::uint64_t produced);

  // True once the stream can produce nothing more.
  bool Ended() const { return ended_; }

  // Input in pieces. NeedsInput() is true when Decode can go no further
  // before the next piece arrives: at the start, and after a Decode that
  // stopped short of its output's end without the stream having ended. Then
  // InputSpace() says where the next bytes go (it keeps the fewer than
  // kInputMargin bytes not yet decoded right before that space), and
  // InputArrived(count, last) hands over `count` bytes read into it (0 to
  // its size), `last` telling that the stream ends after them; once a piece
  // has been the last, no more may be given. A decoder of a whole stream
  // never needs input.
  struct Space {
    std::uint8_t* data;
    std::size_t size;
  };
  bool NeedsInput() const { return needsInput_; }
  Space InputSpace();
  void InputArrived(std::size_t count, bool last);

  // The most output bytes a reference reaches back: what a buffer keeps
  // before each piece.
  static constexpr std::size_t kHistory = lzss::kRingSize;
  // The most input bytes the decoder keeps back from one piece for the
  // next: the fast path decodes a group only with this many bytes at hand.
  static constexpr std::size_t kInputMargin = 65;
  // An input buffer of 128 KiB pieces, which stays in the cache, and the
  // bytes kept back; and the smallest buffer that always takes a byte more.
  static constexpr std::size_t kInputBufferSize = (128 << 10) + kInputMargin;
  static constexpr std::size_t kMinInputBufferSize = kInputMargin + 1;

  // What a sink of output pieces is handed, in order; returning false stops
  // the decoding after its piece.
  using PieceSink = std::function<bool(const std::uint8_t* piece, std::size_t size)>;

 private:
  const std::uint8_t* in_;
  const std::uint8_t* inEnd_;
  std::uint8_t* const buffer_ = nullptr;  // the input buffer of a stream in pieces
  const std::size_t capacity_ = 0;
  bool last_ = true;  // inEnd_ is the stream's end
  bool needsInput_ = false;
  unsigned flags_ = 0;               // the current group's flag bits left, above a marker bit; 0 or 1 between groups
  std::size_t pendingDistance_ = 0;  // a reference cut at the last output end
  std::size_t pendingCount_ = 0;
  bool ended_ = false;
};

// Reads up to `size` bytes of the stream into `into` and returns how many
// it read, 1 to size; 0 when it could not read any (a read error, or the
// file ending before the stream does), which ends the decoding.
using StreamReader = std::function<std::size_t(std::uint8_t* into, std::size_t size)>;

// Where a stream decoded in pieces goes, and how it went.
struct StreamBuffers {
  std::uint8_t* input;   // LzssDecoder::kInputBufferSize bytes
  std::uint8_t* output;  // LzssDecoder::kHistory + pieceSize bytes
  std::size_t pieceSize;
};
struct StreamResult {
  enum class End { kDone, kReadFailed, kStopped };
  std::uint64_t produced;  // the output bytes handed to the sink, the piece it stopped on included
  End end;                 // kDone: the stream ended or unpackedSize was reached
};

// Decodes a stream of packedLength bytes, read through `read` a piece of at
// most kInputBufferSize bytes at a time, into at most
// unpackedSize bytes, handed to `sink` in pieces of pieceSize bytes (the last
// may be shorter) in order, until it returns false. Input is read only as the output needs it: once
// unpackedSize bytes are out, the rest is never read. Nothing is allocated.
StreamResult DecodeStreamInPieces(std::uint64_t packedLength, const StreamReader& read, std::uint64_t unpackedSize,
                                  const StreamBuffers& buffers, const LzssDecoder::PieceSink& sink);

}  // namespace archive
