#include "platform/output_file.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

namespace vcl {

namespace {

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

OutputFile::~OutputFile() {
  if (handle_ != -1) Remove();
}

bool OutputFile::Create(const std::string& path) {
  HANDLE file = CreateFileW(win32::Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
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
  static const std::uint8_t kZeros[64 * 1024] = {};
  while (count > 0) {
    const std::size_t chunk = count < sizeof kZeros ? static_cast<std::size_t>(count) : sizeof kZeros;
    if (!Write(kZeros, chunk)) return false;
    count -= chunk;
  }
  return true;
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
