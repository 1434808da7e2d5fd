// Standard streams opened on UTF-16 paths, with 64-bit lengths and offsets.

#include "platform/file_stream.h"
#include "platform/win32/win32_text.h"

#include <io.h>
#include <stdio.h>

namespace vcl {

FileStream OpenFileStream(const std::string& path, const char* mode) {
  FileStream file(_wfopen(win32::Widen(path).c_str(), win32::Widen(mode).c_str()));
  // Buffering can only be changed before the first read or write, so it is turned off here.
  if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

std::optional<std::uint64_t> StreamLength(std::FILE* file) {
  const __int64 length = _filelengthi64(_fileno(file));
  // A failure gives -1, which the cast below would turn into a huge length.
  if (length < 0) return std::nullopt;
  return static_cast<std::uint64_t>(length);
}

bool SeekStream(std::FILE* file, std::uint64_t offset) {
  // A larger offset would turn negative in the cast to the signed type that _fseeki64 takes.
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

}  // namespace vcl
