#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/file_identity.h"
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
  // A new file is made under the name, and only there: O_EXCL never opens
  // what is there already and O_NOFOLLOW never follows a link. In a folder
  // without a file of the name, the usual case, that is all it takes.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), kFlags, 0666);
  if (fd < 0 && errno == EEXIST) {
    // What is there already: a regular file or a symbolic link is removed
    // and a new file made in its place, so a link is never followed and a
    // second name of a file elsewhere never leads the output there. A file
    // this process is reading (the archive) stays; a FIFO, socket, device or
    // folder is never opened.
    struct stat existing;
    if (::lstat(path.c_str(), &existing) != 0) return false;
    if (S_ISREG(existing.st_mode)) {
      const FileIdentity identity{static_cast<std::uint64_t>(existing.st_dev),
                                  static_cast<std::uint64_t>(existing.st_ino)};
      if (IsOpenForReading(identity)) return false;
    } else if (!S_ISLNK(existing.st_mode)) {
      return false;
    }
    if (::unlink(path.c_str()) != 0) return false;
    // Whatever appears under the name meanwhile is not opened either.
    fd = ::open(path.c_str(), kFlags, 0666);
  }
  if (fd < 0) return false;
  path_ = path;
  handle_ = fd;
  return true;
}

bool OutputFile::Write(const std::uint8_t* bytes, std::size_t size) {
  return handle_ >= 0 && WriteAll(static_cast<int>(handle_), bytes, size);
}

bool OutputFile::AppendZeros(std::uint64_t count) {
  // The file is extended instead of written: the tail reads as zeros, and
  // as a hole it takes no room on the disk and no time, however much a
  // damaged entry declares.
  if (handle_ < 0) return false;
  if (count == 0) return true;
  const int fd = static_cast<int>(handle_);
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < 0 || count > static_cast<std::uint64_t>(INT64_MAX) - static_cast<std::uint64_t>(end)) return false;
  return ::ftruncate(fd, static_cast<off_t>(static_cast<std::uint64_t>(end) + count)) == 0;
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
