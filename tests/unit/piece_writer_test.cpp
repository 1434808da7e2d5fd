// The piece writer: an output's pieces written in order, beside the making
// of the next on a thread of their own, each as it was when handed over
// whatever the caller does with its bytes afterwards; a hand-over that
// waits while every buffer holds a piece still to be written; after a
// failed write nothing more of the output; a cancel that waits for the
// piece being written and drops the rest.

#include "archive/piece_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using archive::PieceWriter;
using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kBufferSize = 64;
// Long enough for a call that should wait to have returned if it did not.
constexpr std::chrono::milliseconds kWhile{100};

// What a sink was handed, and where, and how often it was called; it fails
// its writes from `failFrom` on, and holds each write while the gate is
// shut.
class RecordingSink {
 public:
  PieceWriter::Sink Sink() {
    return [this](const std::uint8_t* bytes, std::size_t size) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++entered_;
      opened_.notify_all();
      opened_.wait(lock, [&] { return open_; });
      ++calls;
      if (writes.size() >= failFrom) return false;
      writes.emplace_back(bytes, bytes + size);
      threads.push_back(std::this_thread::get_id());
      return true;
    };
  }
  void Shut() { SetGate(false); }
  void Open() { SetGate(true); }
  // Waits until a write has begun.
  void AwaitWrite() {
    std::unique_lock<std::mutex> lock(mutex_);
    opened_.wait(lock, [&] { return entered_ > 0; });
  }
  std::size_t failFrom = SIZE_MAX;
  std::size_t calls = 0;
  std::vector<Bytes> writes;
  std::vector<std::thread::id> threads;

 private:
  void SetGate(bool open) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      open_ = open;
    }
    opened_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = true;
  std::size_t entered_ = 0;
};

// Makes piece `i` (its bytes all i) in the caller's one buffer, which the
// next piece overwrites, and hands it over.
bool HandPiece(PieceWriter& writer, std::uint8_t i) {
  static std::uint8_t buffer[kBufferSize];
  std::memset(buffer, i, kBufferSize);
  return writer.Hand(buffer, kBufferSize);
}

TEST(PieceWriter, WritesBesideInOrderAndAtOnceOtherwise) {
  for (const bool beside : {true, false}) {
    SCOPED_TRACE(beside ? "beside" : "at once");
    PieceWriter writer(kBufferSize);
    ASSERT_TRUE(writer.Reserve());
    RecordingSink sink;
    writer.Start(sink.Sink(), beside);
    constexpr std::uint8_t kPieces = 3 * PieceWriter::kBuffers + 1;
    for (std::uint8_t i = 0; i < kPieces; ++i) ASSERT_TRUE(HandPiece(writer, i));
    EXPECT_TRUE(writer.Settle());
    ASSERT_EQ(sink.writes.size(), kPieces);
    for (std::uint8_t i = 0; i < kPieces; ++i) {
      EXPECT_EQ(sink.writes[i], Bytes(kBufferSize, i)) << "piece " << int{i};
      EXPECT_EQ(sink.threads[i] == std::this_thread::get_id(), !beside) << "piece " << int{i};
    }
  }
}

// While every buffer holds a piece still to be written, the next piece
// waits; once the piece being written is out, it goes into that buffer.
TEST(PieceWriter, APieceWaitsWhileEveryBufferIsToBeWritten) {
  PieceWriter writer(kBufferSize);
  ASSERT_TRUE(writer.Reserve());
  RecordingSink sink;
  writer.Start(sink.Sink(), true);
  sink.Shut();
  for (std::uint8_t i = 0; i < PieceWriter::kBuffers; ++i) ASSERT_TRUE(HandPiece(writer, i));
  std::future<bool> next = std::async(std::launch::async, [&] { return HandPiece(writer, 0xEE); });
  EXPECT_EQ(next.wait_for(kWhile), std::future_status::timeout);
  sink.Open();
  EXPECT_TRUE(next.get());
  EXPECT_TRUE(writer.Settle());
  ASSERT_EQ(sink.writes.size(), PieceWriter::kBuffers + 1);
  for (std::uint8_t i = 0; i < PieceWriter::kBuffers; ++i) EXPECT_EQ(sink.writes[i], Bytes(kBufferSize, i));
  EXPECT_EQ(sink.writes.back(), Bytes(kBufferSize, 0xEE));
}

// After a write the system did not take, the pieces after it are never
// written, the caller learns of it when it next hands over or settles, and
// the next output starts clean.
TEST(PieceWriter, AFailedWriteEndsTheOutput) {
  for (const bool beside : {true, false}) {
    SCOPED_TRACE(beside ? "beside" : "at once");
    PieceWriter writer(kBufferSize);
    ASSERT_TRUE(writer.Reserve());
    RecordingSink sink;
    sink.failFrom = 2;
    writer.Start(sink.Sink(), beside);
    bool taken = true;
    for (std::uint8_t i = 0; i < 2 * PieceWriter::kBuffers && taken; ++i) taken = HandPiece(writer, i);
    EXPECT_FALSE(taken && writer.Settle());
    EXPECT_FALSE(writer.Settle());
    EXPECT_EQ(sink.writes.size(), 2u);
    EXPECT_EQ(sink.calls, 3u);

    RecordingSink next;
    writer.Start(next.Sink(), beside);
    EXPECT_TRUE(HandPiece(writer, 7));
    EXPECT_TRUE(writer.Settle());
    EXPECT_EQ(next.writes, std::vector<Bytes>{Bytes(kBufferSize, 7)});
  }
}

// A cancel returns only once the piece being written is out, and the
// pieces waiting behind it are never written.
TEST(PieceWriter, ACancelWaitsForThePieceBeingWrittenAndDropsTheRest) {
  PieceWriter writer(kBufferSize);
  ASSERT_TRUE(writer.Reserve());
  RecordingSink sink;
  writer.Start(sink.Sink(), true);
  sink.Shut();
  for (std::uint8_t i = 0; i < 3; ++i) ASSERT_TRUE(HandPiece(writer, i));
  sink.AwaitWrite();
  std::future<void> cancel = std::async(std::launch::async, [&] { writer.Cancel(); });
  EXPECT_EQ(cancel.wait_for(kWhile), std::future_status::timeout);
  sink.Open();
  cancel.get();
  EXPECT_EQ(sink.writes, std::vector<Bytes>{Bytes(kBufferSize, 0)});
}

}  // namespace
