#include "platform/file_identity.h"
#include "platform/output_file.h"
#include "platform/win32/win32_text.h"

#include <windows.h>
#include <winioctl.h>

namespace vcl {

namespace {

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Whether the regular file at `path` is one this process is reading; the
// name is opened only to ask for its identity, never followed if a link.
bool IsAFileBeingRead(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return known &&
         IsOpenForReading({info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow});
}

}  // namespace

OutputFile::~OutputFile() {
  if (handle_ != -1) Remove();
}

bool OutputFile::Create(const std::string& path) {
  // What is there already: a file or a reparse point (a symbolic link, a
  // junction) is removed and a new file made in its place, so a link is
  // never followed. A file this process is reading (the archive) stays; a
  // folder is never opened.
  const std::wstring wide = win32::Widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      if (!(folder ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str()))) return false;
    } else if (folder || IsAFileBeingRead(wide) || !DeleteFileW(wide.c_str())) {
      return false;
    }
  }
  // Whatever appears under the name meanwhile is not opened either.
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  path_ = path;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool OutputFile::Write(const std::uint8_t* bytes, std::size_t size) {
  if (handle_ == -1) return false;
  // WriteFile takes a 32-bit count; larger blocks go in pieces of 1 GiB.
  constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
  while (size > 0) {
    const DWORD piece = static_cast<DWORD>(size < kMaxPiece ? size : kMaxPiece);
    DWORD written = 0;
    if (!WriteFile(HandleOf(handle_), bytes, piece, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

bool OutputFile::AppendZeros(std::uint64_t count) {
  // The file is extended instead of written: the tail reads as zeros. Where
  // the file system keeps sparse files, the file is marked sparse first, so
  // the tail takes no room on the disk however much a damaged entry
  // declares; elsewhere the system fills it without our writing it.
  if (handle_ == -1) return false;
  if (count == 0) return true;
  HANDLE file = HandleOf(handle_);
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(file, LARGE_INTEGER{}, &end, FILE_CURRENT) || end.QuadPart < 0 ||
      count > static_cast<std::uint64_t>(INT64_MAX) - static_cast<std::uint64_t>(end.QuadPart)) {
    return false;
  }
  DWORD features = 0;
  if (GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &features, nullptr, 0) &&
      (features & FILE_SUPPORTS_SPARSE_FILES)) {
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  }
  LARGE_INTEGER newEnd;
  newEnd.QuadPart = end.QuadPart + static_cast<LONGLONG>(count);
  return SetFilePointerEx(file, newEnd, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool OutputFile::Close() {
  if (handle_ == -1) return false;
  HANDLE file = HandleOf(handle_);
  handle_ = -1;
  return CloseHandle(file) != 0;
}

void OutputFile::Remove() {
  if (handle_ != -1) CloseHandle(HandleOf(handle_));
  handle_ = -1;
  if (!path_.empty()) DeleteFileW(win32::Widen(path_).c_str());
  path_.clear();
}

}  // namespace vcl
