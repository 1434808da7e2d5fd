#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/file_identity.h"
#include "platform/system/file_stream.h"

namespace vcl {

namespace {

// Opened without blocking, so that a FIFO does not wait for a writer, and
// checked to be a regular file before anything is read; then blocking again.
FileStream OpenForReading(const std::string& path, const char* mode) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return FileStream();
  struct stat info;
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return FileStream();
  }
  FileStream file(::fdopen(fd, mode));
  if (!file) {
    ::close(fd);
    return file;
  }
  NoteOpenForReading(file.get(), {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
                     path);
  return file;
}

}  // namespace

FileStream OpenFileStream(const std::string& path, const char* mode) {
  FileStream file = mode[0] == 'r' ? OpenForReading(path, mode) : FileStream(std::fopen(path.c_str(), mode));
  if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

std::optional<std::uint64_t> StreamLength(std::FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || info.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool SeekStream(std::FILE* file, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

}  // namespace vcl
