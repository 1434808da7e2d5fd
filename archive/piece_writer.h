#pragma once

// The pieces of one output at a time, and where they are written: for an
// output of more than one piece, on a thread of its own, so that the system
// takes one piece while the next is being made; for any other output at
// once, on the caller's thread, which costs a small entry no hand-over.
//
// The caller (the converter's thread) makes each piece in a buffer of its
// own and hands it over; for the writing thread the piece is copied into a
// buffer of the writer's, so that the caller goes on making the next in its
// own buffer at once. The pieces are written in the order they were handed
// over. Only the caller's thread calls the writer's functions, and the host
// is never called from the writing thread.
//
// Why a copy: a processor that writes into a buffer another processor has
// just read pays for taking its lines back, and the decoder, which reads
// its own output again as it goes, pays the most (make bench's pictures,
// two processors: made in the writer's buffers and written from there, 2.15
// of the I/O floor; made in one buffer of the decoder's own and copied,
// 1.47; written at once, with no thread, 2.07). The copy, a plain block
// move, takes those lines back faster than the decoder's own stores.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace archive {

class PieceWriter {
 public:
  // Writes one piece into the output; false when the system did not take
  // all of it. Called on the writing thread for an output written beside.
  using Sink = std::function<bool(const std::uint8_t* bytes, std::size_t size)>;

  // Buffers of `bufferSize` bytes each, the most a piece holds, obtained at
  // first use.
  explicit PieceWriter(std::size_t bufferSize);
  // Ends the writing thread, which is idle between outputs.
  ~PieceWriter();
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  // How many pieces can be on their way at once: one being written and the
  // rest waiting, while the caller makes the next. Measured on make bench's
  // large compressed entries (two processors, alternating runs) when the
  // pieces were still made in these buffers: 2 took a sixth longer than 4;
  // 8 or 16 were as fast as 4 in some rounds and up to a fifth faster in
  // others, never by a margin that held. 1 MiB in all, in a process of 5.
  static constexpr std::size_t kBuffers = 4;

  // Obtains the buffers; false when the memory cannot be had.
  bool Reserve();

  // Starts an output: the pieces handed over go to `sink`, on the writing
  // thread when `beside` (the thread started with the first such output;
  // where the system cannot start one, they are written at once). Reserve
  // must have succeeded.
  void Start(Sink sink, bool beside);
  // Hands over `size` bytes (at most the buffers' size) at `bytes`, which
  // the caller may use again as soon as this returns; for the writing
  // thread, waits until a buffer is free to copy them into. False when a
  // piece of this output was not taken (on the writing thread: one before
  // this one), once nothing of the output is being written any more; the
  // pieces after a failed one are never written.
  bool Hand(const std::uint8_t* bytes, std::size_t size);
  // Waits until every piece handed over is written; whether all were.
  bool Settle();
  // Drops the pieces not yet begun and waits for the one being written:
  // afterwards nothing is written into the output.
  void Cancel();

 private:
  void WriteOnThread();
  // Waits, holding `lock`, until no piece is on its way.
  void WaitUntilIdle(std::unique_lock<std::mutex>& lock);

  std::size_t bufferSize_;
  std::unique_ptr<std::uint8_t[]> buffers_[kBuffers];
  Sink sink_;
  bool beside_ = false;

  // Shared with the writing thread, under mutex_: the pieces handed over
  // and written so far (piece i lies in buffer i % kBuffers, sizes[i %
  // kBuffers] bytes), whether a write failed or the output was cancelled,
  // and the end of the thread.
  std::mutex mutex_;
  std::condition_variable handed_;   // a piece was handed over, or the end
  std::condition_variable written_;  // a piece was written or dropped
  std::size_t sizes_[kBuffers] = {};
  std::uint64_t handedCount_ = 0;
  std::uint64_t writtenCount_ = 0;
  bool failed_ = false;
  bool dropping_ = false;
  bool ending_ = false;
  std::thread thread_;
  bool noThread_ = false;  // the system would not start one
};

}  // namespace archive
