/*
 * Opens, measures and positions stdio streams through POSIX calls, reporting failure as an empty
 * stream, nullopt or false.
 */
#include <sys/stat.h>

#include "platform/file_stream.h"

namespace vcl {

FileStream OpenFileStream(const std::string& path, const char* mode) {
  FileStream file(std::fopen(path.c_str(), mode));
  // The C library wants setvbuf before any other operation on the stream.
  if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

std::optional<std::uint64_t> StreamLength(std::FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || info.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool SeekStream(std::FILE* file, std::uint64_t offset) {
  // A larger offset would turn negative in the signed off_t.
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

}  // namespace vcl
