// The I/O floor of a conversion on Windows, for the Windows benchmark to
// measure the tool against under the same system: it reads the archive as
// the tool does (the header, the index, then the data area in order, a
// buffer of the tool's read size at a time) and makes, under each entry's
// name, a file of the entry's size from one reused buffer, in pieces of the
// tool's size, with no work in between. The Windows goals are for stored
// entries, whose output is the entry's size.
//
//   portemina_win32_io_floor plain|output ARCHIVE FOLDER
//
// plain: CreateFileW (CREATE_ALWAYS), WriteFile, CloseHandle, as any
// program writes a file. output: the tool's own output step instead
// (vcl::OutputFile in a folder opened once), so that what the tool takes
// beyond it is its window's and its converter's. Prints the seconds taken
// from the archive's opening to the last file's closing.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/conversion.h"
#include "archive/entry_reader.h"
#include "platform/system/output_file.h"
#include "platform/system/win32/win32_text.h"

namespace {

// The tool's read size, as its driver chooses it for its pieces.
constexpr std::size_t kReadSize = archive::EntryReader::ReadSize(archive::kDefaultPieceSize);

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "portemina_win32_io_floor: %s\n", what.c_str());
  std::exit(1);
}

void ReadAll(HANDLE file, std::uint8_t* bytes, std::size_t size, const std::string& what) {
  while (size > 0) {
    DWORD got = 0;
    if (!ReadFile(file, bytes, static_cast<DWORD>(size), &got, nullptr) || got == 0) Fail("cannot read " + what);
    bytes += got;
    size -= got;
  }
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 || (std::wcscmp(argv[1], L"plain") != 0 && std::wcscmp(argv[1], L"output") != 0)) {
    std::fprintf(stderr, "usage: portemina_win32_io_floor plain|output ARCHIVE FOLDER\n");
    return 2;
  }
  const bool plain = std::wcscmp(argv[1], L"plain") == 0;
  const std::wstring folder = std::wstring(argv[3]) + L"\\";
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  HANDLE archive = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (archive == INVALID_HANDLE_VALUE) Fail("cannot open the archive");

  std::uint8_t headerBytes[archive::ArchiveHeader::kSize];
  ReadAll(archive, headerBytes, sizeof headerBytes, "the header");
  const archive::ArchiveHeader header = archive::ArchiveHeader::Read(headerBytes);
  std::vector<std::uint8_t> index(archive::IndexEntry::kSize * std::size_t{header.entryCount});
  LARGE_INTEGER at;
  at.QuadPart = header.indexOffset;
  if (!SetFilePointerEx(archive, at, nullptr, FILE_BEGIN)) Fail("cannot seek to the index");
  ReadAll(archive, index.data(), index.size(), "the index");
  at.QuadPart = archive::kDataAreaOffset;
  if (!SetFilePointerEx(archive, at, nullptr, FILE_BEGIN)) Fail("cannot seek to the entries");

  const std::size_t pieceSize = archive::kDefaultPieceSize;
  const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[pieceSize]());
  const std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[kReadSize]);
  std::size_t buffered = 0;         // bytes of the data area read but not yet taken
  std::uint64_t unreadEntries = 0;  // the entries' bytes not yet read
  for (std::size_t i = 0; i < header.entryCount; ++i) {
    unreadEntries += archive::IndexEntry::Read(&index[archive::IndexEntry::kSize * i]).size;
  }
  vcl::OutputFolderHandle outputFolder(vcl::win32::Narrow(folder));
  for (std::size_t i = 0; i < header.entryCount; ++i) {
    const archive::IndexEntry record = archive::IndexEntry::Read(&index[archive::IndexEntry::kSize * i]);
    const std::string name(reinterpret_cast<const char*>(record.name),
                           strnlen(reinterpret_cast<const char*>(record.name), archive::IndexEntry::kNameSize));
    // The data area is read a buffer at a time, which holds many small
    // entries, as the tool's driver reads it.
    for (std::uint64_t unread = record.size; unread > 0;) {
      if (buffered == 0) {
        buffered = unreadEntries < kReadSize ? static_cast<std::size_t>(unreadEntries) : kReadSize;
        ReadAll(archive, input.get(), buffered, name);
        unreadEntries -= buffered;
      }
      const std::size_t n = unread < buffered ? static_cast<std::size_t>(unread) : buffered;
      buffered -= n;
      unread -= n;
    }
    std::uint64_t left = record.size;
    if (plain) {
      HANDLE out = CreateFileW((folder + vcl::win32::Widen(name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
      if (out == INVALID_HANDLE_VALUE) Fail("cannot create " + name);
      while (left > 0) {
        const DWORD n = static_cast<DWORD>(left < pieceSize ? left : pieceSize);
        DWORD written = 0;
        if (!WriteFile(out, piece.get(), n, &written, nullptr) || written != n) Fail("cannot write " + name);
        left -= n;
      }
      if (!CloseHandle(out)) Fail("cannot close " + name);
    } else {
      vcl::OutputFile out;
      if (out.Create(outputFolder, name) != vcl::OutputStatus::Done) Fail("cannot create " + name);
      while (left > 0) {
        const std::size_t n = left < pieceSize ? static_cast<std::size_t>(left) : pieceSize;
        if (out.Write(piece.get(), n) != vcl::OutputStatus::Done) Fail("cannot write " + name);
        left -= n;
      }
      if (out.Close() != vcl::OutputStatus::Done) Fail("cannot close " + name);
    }
  }
  CloseHandle(archive);
  QueryPerformanceCounter(&end);
  std::printf("%.6f\n", Seconds(start, end));
  return 0;
}
