#include "archive/piece_writer.h"

#include <cassert>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "platform/system/output_file.h"

namespace archive {

PieceWriter::PieceWriter(std::size_t bufferSize) : bufferSize_(bufferSize) {}

PieceWriter::~PieceWriter() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  handed_.notify_one();
  thread_.join();
}

bool PieceWriter::Reserve() {
  for (auto& buffer : buffers_) {
    if (!buffer) buffer.reset(new (std::nothrow) std::uint8_t[bufferSize_]);
    if (!buffer) return false;
  }
  return true;
}

void PieceWriter::Start(Sink sink, bool beside) {
  const std::lock_guard<std::mutex> lock(mutex_);
  assert(writtenCount_ == handedCount_);
  sink_ = std::move(sink);
  failed_ = false;
  dropping_ = false;
  // The thread is started once, for the first output that needs it, and
  // serves every later one: a run of small entries never pays for one.
  if (beside && !thread_.joinable() && !noThread_) {
    try {
      thread_ = vcl::StartWritingThread([this] { WriteOnThread(); });
    } catch (const std::system_error&) {
      noThread_ = true;
    }
  }
  beside_ = beside && thread_.joinable();
}

bool PieceWriter::Hand(const std::uint8_t* bytes, std::size_t size) {
  assert(size <= bufferSize_);
  if (!beside_) {
    if (!failed_ && !sink_(bytes, size)) failed_ = true;
    return !failed_;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait(lock, [&] { return failed_ || handedCount_ - writtenCount_ < kBuffers; });
  if (failed_) {
    WaitUntilIdle(lock);
    return false;
  }
  // The buffer is the writing thread's only from the count on, and the
  // copy goes in before it: no lock is needed for it, but the count's
  // change under the lock makes it seen.
  const std::size_t slot = handedCount_ % kBuffers;
  lock.unlock();
  std::memcpy(buffers_[slot].get(), bytes, size);
  lock.lock();
  sizes_[slot] = size;
  ++handedCount_;
  lock.unlock();
  handed_.notify_one();
  return true;
}

bool PieceWriter::Settle() {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitUntilIdle(lock);
  return !failed_;
}

void PieceWriter::Cancel() {
  std::unique_lock<std::mutex> lock(mutex_);
  dropping_ = true;
  WaitUntilIdle(lock);
}

void PieceWriter::WaitUntilIdle(std::unique_lock<std::mutex>& lock) {
  written_.wait(lock, [&] { return writtenCount_ == handedCount_; });
}

void PieceWriter::WriteOnThread() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    handed_.wait(lock, [&] { return ending_ || writtenCount_ < handedCount_; });
    if (writtenCount_ == handedCount_) return;
    const std::size_t slot = writtenCount_ % kBuffers;
    if (!failed_ && !dropping_) {
      lock.unlock();
      const bool taken = sink_(buffers_[slot].get(), sizes_[slot]);
      lock.lock();
      if (!taken) failed_ = true;
    }
    ++writtenCount_;
    written_.notify_one();
  }
}

}  // namespace archive
