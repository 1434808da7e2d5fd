#include "archive/lzss_decoder.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "archive/lzss_format.h"
#include "archive/lzss_fast_loop.h"
#include "archive/lzss_ring.h"

// The loop has a fast path and a tail. While a whole flag group is sure to
// fit in both buffers with room to spare, groups go through DecodeGroups
// (lzss_fast_loop.cpp), with no bound checks; the last bytes of either
// buffer go through a tail that checks before every item, in the order the
// format gives. The tail can stop at any output byte, inside a flag group or
// a reference, and go on from there at the next call, so an output can be
// decoded a piece at a time. A stream in pieces reaches the tail's input
// checks only at its real end: before that, the decoder asks for the next
// piece whenever fewer input bytes than the fast path's margin are left, so
// every item the tail meets is whole.

namespace archive {

using lzss::CopyReference;
using lzss::Cursor;
using lzss::Distance;
using lzss::kFastInputMargin;
using lzss::kFastOutputMargin;

static_assert(LzssDecoder::kHistory == lzss::kRingSize);
static_assert(LzssDecoder::kInputMargin == kFastInputMargin);

LzssDecoder::LzssDecoder(const std::uint8_t* source, std::size_t packedLength)
    : in_(source), inEnd_(source + packedLength) {}

LzssDecoder::LzssDecoder(InputBuffer buffer)
    : in_(buffer.data),
      inEnd_(buffer.data),
      buffer_(buffer.data),
      capacity_(buffer.capacity),
      last_(false),
      needsInput_(true) {
  assert(buffer.capacity >= kMinInputBufferSize);
}

LzssDecoder::Space LzssDecoder::InputSpace() {
  assert(buffer_ != nullptr && !last_);
  // The bytes not yet decoded move to the buffer's start, so that the next
  // piece continues them.
  const std::size_t kept = static_cast<std::size_t>(inEnd_ - in_);
  assert(kept < kInputMargin);
  std::memmove(buffer_, in_, kept);
  in_ = buffer_;
  inEnd_ = buffer_ + kept;
  return {buffer_ + kept, capacity_ - kept};
}

void LzssDecoder::InputArrived(std::size_t count, bool last) {
  assert(buffer_ != nullptr && !last_ && count <= capacity_ - static_cast<std::size_t>(inEnd_ - buffer_));
  inEnd_ += count;
  last_ = last;
  needsInput_ = false;
}

std::uint8_t* LzssDecoder::Decode(std::uint8_t* out, std::uint8_t* const outEnd, std::uint64_t produced) {
  const std::uint8_t* in = in_;
  const std::uint8_t* const inEnd = inEnd_;
  // How many output bytes lie before a point of this call's output.
  std::uint8_t* const start = out;
  const auto producedAt = [&](const std::uint8_t* at) { return produced + static_cast<std::uint64_t>(at - start); };
  // Where this call stops before the stream's end.
  const auto pause = [&](bool forInput) {
    in_ = in;
    needsInput_ = forInput;
    return out;
  };

  // A reference the last call had to cut at its output's end.
  if (pendingCount_ > 0) {
    const std::size_t n = std::min<std::size_t>(pendingCount_, static_cast<std::size_t>(outEnd - out));
    CopyReference(out, produced, pendingDistance_, n);
    out += n;
    pendingCount_ -= n;
    if (pendingCount_ > 0) return pause(false);
  }

  for (;;) {
    if (flags_ <= 1 && inEnd - in >= static_cast<std::ptrdiff_t>(kFastInputMargin) &&
        outEnd - out >= static_cast<std::ptrdiff_t>(kFastOutputMargin)) {
      const Cursor at = lzss::DecodeGroups({in, out, producedAt(out)}, inEnd, outEnd);
      in = at.in;
      out = at.out;
    }
    if (!last_ && inEnd - in < static_cast<std::ptrdiff_t>(kFastInputMargin)) return pause(true);

    // Tail: one item, checked as the format orders it: input first, then
    // the output's room, then a reference's second byte, then each copied
    // byte. A flag byte carries a marker bit above its eight, so flags_ is
    // 1 once they are used up.
    if (flags_ <= 1) {
      if (in >= inEnd) break;
      flags_ = *in++ | 0x100u;
    }
    if (in >= inEnd) break;
    if (out >= outEnd) return pause(false);
    const bool literal = flags_ & 1;
    flags_ >>= 1;
    if (literal) {
      *out++ = *in++;
      continue;
    }
    // A reference whose second byte is missing ends the stream.
    if (inEnd - in < 2) break;
    const std::size_t p = lzss::Position(in);
    const std::size_t n = lzss::Length(in);
    in += 2;
    const std::uint64_t done = producedAt(out);
    const std::size_t distance = Distance(done, p);
    const std::size_t room = static_cast<std::size_t>(outEnd - out);
    const std::size_t now = n < room ? n : room;
    CopyReference(out, done, distance, now);
    out += now;
    if (now < n) {
      pendingDistance_ = distance;
      pendingCount_ = n - now;
      return pause(false);
    }
  }
  assert(last_);
  in_ = inEnd;
  needsInput_ = false;
  ended_ = true;
  return out;
}

namespace {

// The output loop shared by the stream given whole and the stream read in
// pieces: each piece is decoded at buffer + kHistory, right after the last
// bytes of the output so far, which the references may reach, and filled
// before it goes to the sink, `refill` being called whenever the decoder
// needs input (and returning false when none came). Returns the bytes
// produced, and whether a refill or the sink ended the decoding.
template <typename Refill, typename Sink>
StreamResult DecodePieces(LzssDecoder& decoder, std::uint64_t unpackedSize, std::uint8_t* buffer, std::size_t pieceSize,
                          const Refill& refill, const Sink& sink) {
  std::uint8_t* const piece = buffer + LzssDecoder::kHistory;
  std::uint64_t produced = 0;
  while (produced < unpackedSize && !decoder.Ended()) {
    const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(pieceSize, unpackedSize - produced));
    std::uint8_t* const pieceEnd = piece + room;
    std::uint8_t* end = piece;
    while (end < pieceEnd && !decoder.Ended()) {
      if (decoder.NeedsInput() && !refill()) return {produced, StreamResult::End::kReadFailed};
      end = decoder.Decode(end, pieceEnd, produced + static_cast<std::uint64_t>(end - piece));
    }
    const std::size_t size = static_cast<std::size_t>(end - piece);
    produced += size;
    if (size > 0 && !sink(piece, size)) return {produced, StreamResult::End::kStopped};
    // The next piece goes where this one went; the history moves down to
    // lie right before it.
    const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(produced, LzssDecoder::kHistory));
    std::memmove(piece - kept, end - kept, kept);
  }
  return {produced, StreamResult::End::kDone};
}

}  // namespace

StreamResult DecodeStreamInPieces(std::uint64_t packedLength, const StreamReader& read, std::uint64_t unpackedSize,
                                  const StreamBuffers& buffers, const LzssDecoder::PieceSink& sink) {
  LzssDecoder decoder(LzssDecoder::InputBuffer{buffers.input, LzssDecoder::kInputBufferSize});
  std::uint64_t left = packedLength;
  const auto refill = [&] {
    const LzssDecoder::Space space = decoder.InputSpace();
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(space.size, left));
    const std::size_t got = want > 0 ? read(space.data, want) : 0;
    if (want > 0 && (got == 0 || got > want)) return false;
    left -= got;
    decoder.InputArrived(got, left == 0);
    return true;
  };
  return DecodePieces(decoder, unpackedSize, buffers.output, buffers.pieceSize, refill, sink);
}

}  // namespace archive
