// Outputs on Windows. Every file is made and named relative to the output
// folder's handle through the system's native calls, which take a folder
// handle where the Win32 calls take only paths; the folder is held open
// without delete sharing meanwhile, so it cannot be renamed or replaced.
//
// An output is made as a hidden temporary that the system deletes when its
// handle closes, however the process ends. Once complete it is given its
// name as a second name of the same file (a hard link, made through its own
// handle), and closing the handle removes the temporary name: a process
// ended at any moment leaves either what was at the name or the complete
// output, and no temporary. Where the file system has no hard links (FAT,
// exFAT), the temporary is marked for deletion just after it is made and
// unmarked just before it is renamed over the name through its handle;
// only a process ended between those calls and the next can leave it.

#include "platform/system/file_identity.h"
#include "platform/system/output_file.h"
#include "platform/system/win32/win32_os.h"
#include "platform/system/win32/win32_text.h"

#include <windows.h>
#include <winioctl.h>
#include <winternl.h>
#include <ntsecapi.h>

#include <cstddef>
#include <cwchar>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

namespace {

HANDLE HandleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

constexpr NTSTATUS kSuccess = 0;
constexpr NTSTATUS kUnsuccessful = static_cast<NTSTATUS>(0xC0000001);
constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS kDiskFull = static_cast<NTSTATUS>(0xC000007F);
constexpr NTSTATUS kQuotaExceeded = static_cast<NTSTATUS>(0xC0000044);
constexpr NTSTATUS kAccessDenied = static_cast<NTSTATUS>(0xC0000022);
constexpr NTSTATUS kSharingViolation = static_cast<NTSTATUS>(0xC0000043);

// The native calls' information classes used here, by their documented
// numbers.
constexpr auto kBasicInformation = static_cast<FILE_INFORMATION_CLASS>(4);
constexpr auto kInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
constexpr auto kRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
constexpr auto kLinkInformation = static_cast<FILE_INFORMATION_CLASS>(11);
constexpr auto kDispositionInformation = static_cast<FILE_INFORMATION_CLASS>(13);

// A name in the folder as the native calls take it: counted UTF-16.
struct NativeName {
  explicit NativeName(const std::wstring& name) : text(name) {
    string.Buffer = text.data();
    string.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    string.MaximumLength = string.Length;
  }
  std::wstring text;
  UNICODE_STRING string{};
};

// Opens or makes `name` relative to `folder`. Names of the tool's own are
// looked up as spelt, which spares a walk through the folder for each new
// one; the entries' names as the file system compares them.
NTSTATUS OpenRelative(HANDLE folder, const std::wstring& name, bool exactCase, ACCESS_MASK access, ULONG attributes,
                      ULONG share, ULONG disposition, ULONG options, HANDLE& file) {
  NativeName native(name);
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &native.string, exactCase ? 0 : OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  file = nullptr;
  return NtCreateFile(&file, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share, disposition,
                      options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

NTSTATUS SetInformation(HANDLE file, void* information, ULONG size, FILE_INFORMATION_CLASS kind) {
  IO_STATUS_BLOCK io{};
  return NtSetInformationFile(file, &io, information, size, kind);
}

// Gives the open file `name` in `folder`, as a second name (a hard link)
// or in place of its own (a rename), replacing what is there only when
// asked.
NTSTATUS GiveName(HANDLE file, HANDLE folder, const std::wstring& name, bool replace, bool asLink) {
  const std::size_t size = offsetof(FILE_RENAME_INFORMATION, FileName) + name.size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(size + sizeof(wchar_t), 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = folder;
  info->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
  std::wmemcpy(info->FileName, name.data(), name.size());
  return SetInformation(file, info, static_cast<ULONG>(size), asLink ? kLinkInformation : kRenameInformation);
}

// Marks the open file to go when its handle closes, or clears the mark.
bool MarkForDeletion(HANDLE file, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SetInformation(file, &disposition, sizeof disposition, kDispositionInformation) == kSuccess;
}

bool IdentityOf(HANDLE file, FileIdentity& identity, DWORD* attributes = nullptr) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  identity = {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  if (attributes != nullptr) *attributes = info.dwFileAttributes;
  return true;
}

// The running executable's identity, looked up once: it is the same file
// for the life of the process, and Windows does not let a running
// executable be removed or replaced.
std::optional<FileIdentity> RunningExecutable() {
  const std::wstring self = win32::ModulePath();
  if (self.empty()) return std::nullopt;
  HANDLE file = CreateFileW(self.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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

// The attributes and the index on its volume of the open file, asked of the
// file alone: the volume's serial number, which Windows' own call also
// reads, costs a look at the volume each time under Wine.
bool AttributesAndIndexOf(HANDLE file, DWORD& attributes, std::uint64_t& index) {
  struct {
    LARGE_INTEGER creation, access, write, change;
    ULONG attributes;
  } basic{};
  LARGE_INTEGER internal{};
  IO_STATUS_BLOCK io{};
  if (NtQueryInformationFile(file, &io, &basic, sizeof basic, kBasicInformation) != kSuccess ||
      NtQueryInformationFile(file, &io, &internal, sizeof internal, kInternalInformation) != kSuccess) {
    return false;
  }
  attributes = basic.attributes;
  index = static_cast<std::uint64_t>(internal.QuadPart);
  return true;
}

// Whether what is at `name` in `folder` (on the volume of serial number
// `volume`) may be replaced: a link itself, never its target, or a file
// that opening for writing would take, unless the tool is reading it (the
// archive) or running from it. A folder, or a link to one, is never
// replaced. A file open elsewhere without delete sharing the system itself
// refuses to replace.
bool MayReplace(HANDLE folder, std::uint64_t volume, const std::wstring& name) {
  HANDLE file = nullptr;
  if (OpenRelative(folder, name, false, FILE_READ_ATTRIBUTES, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                   FILE_OPEN, FILE_OPEN_REPARSE_POINT, file) != kSuccess) {
    return false;
  }
  DWORD attributes = 0;
  std::uint64_t index = 0;
  const bool known = AttributesAndIndexOf(file, attributes, index);
  CloseHandle(file);
  if (!known || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  const FileIdentity identity{volume, index};
  return !(attributes & FILE_ATTRIBUTE_READONLY) && !IsOpenForReading(identity) && !IsRunningExecutable(identity);
}

// Whether Windows takes `name` as a file's name: none of the characters
// it reserves, no control character, and no trailing dot or space, which
// its path rules strip, so that the name would be another file's.
bool IsNameTheSystemTakes(const std::wstring& name) {
  if (name.empty() || name.back() == L'.' || name.back() == L' ') return false;
  for (wchar_t c : name) {
    if (c < 0x20 || std::wcschr(L"<>:\"/\\|?*", c) != nullptr) return false;
  }
  return true;
}

// A hidden name of the tool's own that nobody can foresee: 64 bits from
// the system's random source.
std::wstring UnforeseeableName() {
  unsigned long long bits = 0;
  if (!RtlGenRandom(&bits, sizeof bits)) {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    bits = static_cast<unsigned long long>(now.QuadPart) * 0x9E3779B97F4A7C15ull ^ GetCurrentProcessId();
  }
  wchar_t digits[17];
  std::swprintf(digits, 17, L"%016llx", bits);
  return L".portemina-conv-" + std::wstring(digits) + L".tmp";
}

// A new hidden file under a temporary name in `folder`, readable too, so
// that its bytes can be moved to another should its file system turn out
// to have no hard links, and open to deletion through a second name of it
// (see TakesHardLinks). With `deleteOnClose` the system removes it when
// its handle closes; without, it is marked for deletion at once. A file of
// the same name, however it came there, is stepped over.
NTSTATUS CreateTemporary(HANDLE folder, bool deleteOnClose, HANDLE& file) {
  NTSTATUS status = kNameCollision;
  std::wstring name;
  for (int attempt = 0; attempt < 16 && status == kNameCollision; ++attempt) {
    name = UnforeseeableName();
    status = OpenRelative(folder, name, true, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_ATTRIBUTE_HIDDEN,
                          FILE_SHARE_DELETE, FILE_CREATE,
                          FILE_NON_DIRECTORY_FILE | (deleteOnClose ? FILE_DELETE_ON_CLOSE : 0), file);
  }
  if (status != kSuccess || deleteOnClose || MarkForDeletion(file, true)) return status;
  // A mark the system did not take: the file is opened again, to go when
  // that handle closes.
  CloseHandle(file);
  if (OpenRelative(folder, name, true, DELETE, 0, 0, FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, file) ==
      kSuccess) {
    CloseHandle(file);
  }
  file = nullptr;
  return kUnsuccessful;
}

// Whether the open temporary `file` takes a second name in `folder`: one
// of the tool's own is given it and taken away again. Only a process
// ended in between leaves that name.
bool TakesHardLinks(HANDLE file, HANDLE folder) {
  const std::wstring probe = UnforeseeableName();
  if (GiveName(file, folder, probe, false, true) != kSuccess) return false;
  HANDLE second = nullptr;
  if (OpenRelative(folder, probe, true, DELETE, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                   FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, second) == kSuccess) {
    CloseHandle(second);
  }
  return true;
}

// The bytes of the temporary `from`, written so far, copied to a new
// temporary made for a folder without hard links; `to` holds it.
bool MoveBytes(HANDLE from, HANDLE folder, HANDLE& to) {
  if (CreateTemporary(folder, false, to) != kSuccess) return false;
  constexpr DWORD kPiece = 256 * 1024;
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kPiece]);
  LARGE_INTEGER start{};
  if (!buffer || !SetFilePointerEx(from, start, nullptr, FILE_BEGIN)) return false;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from, buffer.get(), kPiece, &got, nullptr)) return false;
    if (got == 0) return true;
    DWORD written = 0;
    if (!WriteFile(to, buffer.get(), got, &written, nullptr) || written != got) return false;
  }
}

// What a failed naming means to the user: no room is a write that did not
// reach the disk; any other refusal, a file that cannot be made under that
// name.
OutputStatus NameNotGiven(NTSTATUS status) {
  return status == kDiskFull || status == kQuotaExceeded ? OutputStatus::NotClosed : OutputStatus::NotCreated;
}

}  // namespace

OutputFolderHandle::OutputFolderHandle(const std::string& prefix) {
  // Held without delete sharing: nobody renames, moves or removes the
  // folder while the conversion writes into it.
  const std::wstring path = prefix.empty() ? std::wstring(L".") : win32::Widen(prefix);
  HANDLE folder =
      CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return;
  FileIdentity identity{};
  DWORD attributes = 0;
  if (!IdentityOf(folder, identity, &attributes) || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(folder);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(folder);
  volume_ = identity.volume;
  // Hard links where the file system says it has them, none on FAT and
  // exFAT; where it says neither (Wine), the first output finds out.
  DWORD features = 0;
  wchar_t system[MAX_PATH + 1] = {};
  if (GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, &features, system, MAX_PATH + 1)) {
    sparse_ = (features & FILE_SUPPORTS_SPARSE_FILES) != 0;
    if (features & FILE_SUPPORTS_HARD_LINKS) {
      links_ = 1;
    } else if (std::wcsncmp(system, L"FAT", 3) == 0 || std::wcscmp(system, L"exFAT") == 0) {
      links_ = -1;
    }
  }
  IsRunningExecutable(FileIdentity{});
}

OutputFolderHandle::~OutputFolderHandle() {
  if (handle_ != -1) CloseHandle(HandleOf(handle_));
}

OutputFile::~OutputFile() {
  if (handle_ != -1) Remove();
}

OutputStatus OutputFile::Create(OutputFolderHandle& folder, const std::string& name) {
  // A name Windows would refuse is found before anything is written; what
  // is at a name that it takes is looked at only when the complete output
  // finds it there, so a new name costs no look.
  if (folder.handle_ == -1 || !IsNameTheSystemTakes(win32::Widen(name))) return OutputStatus::NotCreated;
  HANDLE file = nullptr;
  if (CreateTemporary(HandleOf(folder.handle_), folder.links_ >= 0, file) != kSuccess) return OutputStatus::NotCreated;
  folder_ = &folder;
  name_ = name;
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
  // The folder's file system was asked once, when the folder was opened: a
  // damaged entry's tail comes here once every few megabytes.
  if (folder_ != nullptr && folder_->sparse_) {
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
  HANDLE folder = HandleOf(folder_->handle_);
  const std::wstring name = win32::Widen(name_);
  name_.clear();
  // The complete output shows like any file.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetInformation(file, &basic, sizeof basic, kBasicInformation);

  const bool asLink = folder_->links_ >= 0;
  if (!asLink && !MarkForDeletion(file, false)) {
    CloseHandle(file);
    return OutputStatus::NotClosed;
  }
  // Once unmarked, a temporary to be renamed goes by hand on any failure.
  const auto drop = [&](OutputStatus why) {
    if (!asLink) MarkForDeletion(file, true);
    CloseHandle(file);
    return why;
  };
  // The file system has no hard links after all: the bytes go to a
  // temporary that is renamed instead, and so do the folder's next.
  const auto renameInstead = [&]() {
    folder_->links_ = -1;
    HANDLE moved = nullptr;
    const bool copied = MoveBytes(file, folder, moved);
    CloseHandle(file);
    if (!copied) {
      if (moved != nullptr) CloseHandle(moved);
      return OutputStatus::NotClosed;
    }
    handle_ = reinterpret_cast<std::intptr_t>(moved);
    name_ = win32::Narrow(name);
    return Close();
  };
  // A name that exists is looked at now, never followed: what may not be
  // replaced stays, and the output is refused as opening it for writing
  // would have been; what may is replaced all at once.
  const NTSTATUS first = GiveName(file, folder, name, false, asLink);
  NTSTATUS status = first;
  if (first == kNameCollision) {
    if (!MayReplace(folder, folder_->volume_, name)) return drop(OutputStatus::Refused);
    // A link replaces a name only where links are known to work: Wine
    // removes what is at the name before it links, and a file system
    // without links would leave the name empty.
    if (asLink && folder_->links_ == 0 && !TakesHardLinks(file, folder)) return renameInstead();
    status = GiveName(file, folder, name, true, asLink);
  } else if (status != kSuccess && asLink && folder_->links_ == 0) {
    return renameInstead();
  }
  // The system refuses to replace a file that is open elsewhere.
  if (status == kAccessDenied || status == kSharingViolation) return drop(OutputStatus::Refused);
  if (status != kSuccess) return drop(NameNotGiven(status));
  if (asLink) folder_->links_ = 1;
  // The temporary name goes with the handle; the output keeps its own.
  CloseHandle(file);
  return OutputStatus::Done;
}

void OutputFile::Remove() {
  // The temporary is marked for deletion from its making: closing its
  // handle removes it.
  if (handle_ != -1) CloseHandle(HandleOf(handle_));
  handle_ = -1;
  name_.clear();
}

// Windows has no signals to keep off the thread.
std::thread StartWritingThread(std::function<void()> work) { return std::thread(std::move(work)); }

}  // namespace vcl
