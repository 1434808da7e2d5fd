// Standard streams opened on UTF-16 paths, with 64-bit lengths and offsets.

#include "platform/system/file_identity.h"
#include "platform/system/file_stream.h"
#include "platform/system/win32/win32_text.h"

#include <io.h>
#include <stdio.h>
#include <windows.h>

namespace vcl {

FileStream OpenFileStream(const std::string& path, const char* mode) {
  FileStream file(_wfopen(win32::Widen(path).c_str(), win32::Widen(mode).c_str()));
  if (!file) return file;
  if (mode[0] == 'r') {
    // Only a file on a disk is read, never a device or a pipe; its identity
    // is kept while it is open, so that no output replaces it.
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file.get())));
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return FileStream();
    }
    NoteOpenForReading(file.get(),
                       {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow});
  }
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

std::optional<std::uint64_t> StreamLength(std::FILE* file) {
  const __int64 length = _filelengthi64(_fileno(file));
  if (length < 0) return std::nullopt;
  return static_cast<std::uint64_t>(length);
}

bool SeekStream(std::FILE* file, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

}  // namespace vcl
