#include "platform/system/file_identity.h"
#include "platform/system/output_file.h"
#include "platform/system/win32/win32_text.h"

#include <windows.h>
#include <winioctl.h>

#include <optional>
#include <string>
#include <vector>

namespace vcl {

namespace {

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool IdentityOf(HANDLE file, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  identity = {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return true;
}

// The running executable's identity, looked up once: it is the same file
// for the life of the process, however many existing names are met.
std::optional<FileIdentity> RunningExecutable() {
  std::vector<wchar_t> self(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return std::nullopt;
    if (n < self.size()) break;
    self.resize(self.size() * 2);
  }
  HANDLE file = CreateFileW(self.data(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  FileIdentity running{};
  const bool known = IdentityOf(file, running);
  CloseHandle(file);
  return known ? std::optional<FileIdentity>(running) : std::nullopt;
}

bool IsRunningExecutable(FileIdentity identity) {
  static const std::optional<FileIdentity> running = RunningExecutable();
  return running && *running == identity;
}

// Whether what is at `path` (with these attributes) may be replaced: a
// link to a file itself, never its target, or a file that opening for
// writing would take and that can be replaced (not held open elsewhere
// without delete sharing), unless the tool is reading it (the archive) or
// running from it. A folder, or a link to one, is never replaced.
bool MayReplace(const std::wstring& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!link && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  HANDLE file =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FileIdentity identity{};
  const bool known = IdentityOf(file, identity);
  CloseHandle(file);
  return link || (known && !IsOpenForReading(identity) && !IsRunningExecutable(identity));
}

// Marks the open file to go when its last handle closes, however the
// process ends, or clears the mark.
bool SetDeleteOnClose(HANDLE file, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// A new hidden file under a name of the tool's own in `folder`, unique in
// this process; one left by an ended process of the same number is stepped
// over.
HANDLE CreateTemporary(const std::wstring& folder, std::wstring& name) {
  static unsigned counter = 0;
  const std::wstring prefix = folder + L".portemina-conv-" + std::to_wstring(GetCurrentProcessId()) + L"-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + std::to_wstring(counter++) + L".tmp";
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

// The folder is named by its prefix here; every output's path starts with it.
OutputFolderHandle::OutputFolderHandle(const std::string& prefix) : prefix_(prefix) {}

OutputFolderHandle::~OutputFolderHandle() = default;

OutputFile::~OutputFile() {
  if (handle_ != -1) Remove();
}

OutputStatus OutputFile::Create(OutputFolderHandle& folder, const std::string& name) {
  // What is at the name is looked at, never followed; it stays as it was
  // until the complete output takes its place.
  const std::string path = folder.Prefix() + name;
  const std::wstring wide = win32::Widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !MayReplace(wide, attributes)) return OutputStatus::Refused;
  std::wstring temporary;
  HANDLE file = CreateTemporary(win32::Widen(folder.Prefix()), temporary);
  if (file == INVALID_HANDLE_VALUE) return OutputStatus::NotCreated;
  // Until it is complete the output goes with its handle, also when the
  // process is ended from outside. Where the mark cannot be set, Remove
  // still deletes it.
  SetDeleteOnClose(file, true);
  folder_ = &folder;
  name_ = name;
  temporary_ = win32::Narrow(temporary);
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return OutputStatus::Done;
}

OutputStatus OutputFile::Write(const std::uint8_t* bytes, std::size_t size) {
  if (handle_ == -1) return OutputStatus::NotWritten;
  // WriteFile takes a 32-bit count; larger blocks go in pieces of 1 GiB.
  constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
  while (size > 0) {
    const DWORD piece = static_cast<DWORD>(size < kMaxPiece ? size : kMaxPiece);
    DWORD written = 0;
    if (!WriteFile(HandleOf(handle_), bytes, piece, &written, nullptr) || written == 0) {
      return OutputStatus::NotWritten;
    }
    bytes += written;
    size -= written;
  }
  return OutputStatus::Done;
}

// Windows copies a whole file in the system, never a part of one into
// another: the caller reads and writes.
std::uint64_t OutputFile::CopyFrom(std::FILE*, std::uint64_t, std::uint64_t) { return 0; }

OutputStatus OutputFile::AppendZeros(std::uint64_t count) {
  // The file is extended instead of written: the tail reads as zeros. Where
  // the file system keeps sparse files, the file is marked sparse first, so
  // the tail takes no room on the disk however much a damaged entry
  // declares; elsewhere the system fills it without our writing it.
  if (handle_ == -1) return OutputStatus::NotWritten;
  if (count == 0) return OutputStatus::Done;
  HANDLE file = HandleOf(handle_);
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(file, LARGE_INTEGER{}, &end, FILE_CURRENT) || end.QuadPart < 0 ||
      count > static_cast<std::uint64_t>(INT64_MAX) - static_cast<std::uint64_t>(end.QuadPart)) {
    return OutputStatus::NotWritten;
  }
  DWORD features = 0;
  if (GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &features, nullptr, 0) &&
      (features & FILE_SUPPORTS_SPARSE_FILES)) {
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  }
  LARGE_INTEGER newEnd;
  newEnd.QuadPart = end.QuadPart + static_cast<LONGLONG>(count);
  return SetFilePointerEx(file, newEnd, nullptr, FILE_BEGIN) && SetEndOfFile(file) ? OutputStatus::Done
                                                                                   : OutputStatus::NotWritten;
}

OutputStatus OutputFile::Close() {
  if (handle_ == -1) return OutputStatus::NotClosed;
  HANDLE file = HandleOf(handle_);
  handle_ = -1;
  const std::wstring temporary = win32::Widen(temporary_);
  // The complete output shows like any file, and stays when closed; the
  // rename replaces a file or a link of the name, never what a link leads to.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
  const bool unmarked = SetDeleteOnClose(file, false);
  const bool closed = CloseHandle(file) != 0;
  const bool kept =
      unmarked && closed &&
      MoveFileExW(temporary.c_str(), win32::Widen(folder_->Prefix() + name_).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!kept) DeleteFileW(temporary.c_str());
  name_.clear();
  temporary_.clear();
  return kept ? OutputStatus::Done : OutputStatus::NotClosed;
}

void OutputFile::Remove() {
  if (handle_ != -1) CloseHandle(HandleOf(handle_));
  handle_ = -1;
  if (!temporary_.empty()) DeleteFileW(win32::Widen(temporary_).c_str());
  name_.clear();
  temporary_.clear();
}

}  // namespace vcl
