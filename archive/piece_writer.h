#pragma once

// The pieces of one output at a time, and where they are written: for an
// output of more than one piece, on a thread of its own, so that the system
// takes one piece while the next is being made; for any other output at
// once, on the caller's thread, which costs a small entry no hand-over.
//
// The caller (the converter's thread) makes each piece in a buffer it asks
// for, hands it over, and asks for the next buffer, which is one that no
// piece still to be written lies in; the pieces are written in the order
// they were handed over. Only the caller's thread calls the writer's
// functions, and the host is never called from the writing thread.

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

  // Buffers of `bufferSize` bytes each, obtained at first use.
  explicit PieceWriter(std::size_t bufferSize);
  // Ends the writing thread, which is idle between outputs.
  ~PieceWriter();
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  // How many pieces can be on their way at once: one being written, the
  // rest waiting, while one more is made. Measured on make bench's large
  // compressed entries (two processors, alternating runs): 2 buffers take
  // a sixth longer than 4; 8 or 16 were as fast as 4 in some rounds and up
  // to a fifth faster in others, never by a margin that held.
  static constexpr std::size_t kBuffers = 4;

  // Obtains the buffers; false when the memory cannot be had.
  bool Reserve();

  // Starts an output: the pieces handed over go to `sink`, on the writing
  // thread when `beside` (the thread started with the first such output;
  // where the system cannot start one, they are written at once).
  void Start(Sink sink, bool beside);
  // The buffer to make the next piece in: once Reserve has succeeded, the
  // one that follows the last piece handed over, waited for until its
  // earlier piece is written.
  std::uint8_t* Next();
  // Hands over `size` bytes at `bytes`, inside the buffer Next gave. False
  // when a piece of this output was not taken (on the writing thread: one
  // before this one), once nothing of the output is being written any
  // more; the pieces after a failed one are never written.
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

  struct Piece {
    const std::uint8_t* bytes;
    std::size_t size;
  };

  std::size_t bufferSize_;
  std::unique_ptr<std::uint8_t[]> buffers_[kBuffers];
  Sink sink_;
  bool beside_ = false;

  // Shared with the writing thread, under mutex_: the pieces handed over
  // and written so far (piece i lies in buffer i % kBuffers), whether a
  // write failed or the output was cancelled, and the end of the thread.
  std::mutex mutex_;
  std::condition_variable handed_;   // a piece was handed over, or the end
  std::condition_variable written_;  // a piece was written or dropped
  Piece pieces_[kBuffers] = {};
  std::uint64_t handedCount_ = 0;
  std::uint64_t writtenCount_ = 0;
  bool failed_ = false;
  bool dropping_ = false;
  bool ending_ = false;
  std::thread thread_;
  bool noThread_ = false;  // the system would not start one
};

}  // namespace archive
