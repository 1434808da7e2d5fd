#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/output_file.h"

namespace vcl {

namespace {

// write() may take less than asked (a signal, a pipe); the rest follows
// until it is all taken or the system refuses.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

OutputFile::~OutputFile() {
  if (handle_ >= 0) Remove();
}

bool OutputFile::Create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  path_ = path;
  handle_ = fd;
  return true;
}

bool OutputFile::Write(const std::uint8_t* bytes, std::size_t size) {
  return handle_ >= 0 && WriteAll(static_cast<int>(handle_), bytes, size);
}

bool OutputFile::AppendZeros(std::uint64_t count) {
  static const std::uint8_t kZeros[64 * 1024] = {};
  while (count > 0) {
    const std::size_t chunk = count < sizeof kZeros ? static_cast<std::size_t>(count) : sizeof kZeros;
    if (!Write(kZeros, chunk)) return false;
    count -= chunk;
  }
  return true;
}

bool OutputFile::Close() {
  if (handle_ < 0) return false;
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  return ::close(fd) == 0;
}

void OutputFile::Remove() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace vcl
