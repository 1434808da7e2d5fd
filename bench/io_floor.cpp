// The I/O floor of a conversion, for `make bench` to measure the tool
// against: it reads the archive as the tool does (the header, the index, then
// each entry in order, a buffer of the tool's read size at a time) and
// writes, under each entry's name, a file of the size the tool's output
// has, from one reused buffer in pieces of the tool's size, with no work in
// between. What the tool takes beyond this is its own work; what this takes
// is the kernel's. Both sizes and the kinds of entry come from archive/.
// Usage: portemina_io_floor ARCHIVE FOLDER

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/conversion.h"
#include "archive/entry_kinds.h"
#include "archive/entry_reader.h"

namespace {

// The tool's read size, as its driver chooses it for its pieces.
constexpr std::size_t kReadSize = archive::EntryReader::ReadSize(archive::kDefaultPieceSize);

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "portemina_io_floor: %s\n", what.c_str());
  std::exit(1);
}

void ReadAll(int fd, std::uint8_t* bytes, std::size_t size, const std::string& what) {
  while (size > 0) {
    const ssize_t n = read(fd, bytes, size);
    if (n <= 0) Fail("cannot read " + what);
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ARCHIVE FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[2]) + "/";
  const int archive = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (archive < 0) Fail(std::string("cannot open ") + argv[1]);

  std::uint8_t headerBytes[archive::ArchiveHeader::kSize];
  ReadAll(archive, headerBytes, sizeof headerBytes, "the header");
  const archive::ArchiveHeader header = archive::ArchiveHeader::Read(headerBytes);
  const std::size_t count = header.entryCount;
  std::vector<std::uint8_t> index(archive::IndexEntry::kSize * count);
  if (pread(archive, index.data(), index.size(), header.indexOffset) != static_cast<ssize_t>(index.size())) {
    Fail("cannot read the index");
  }

  const std::size_t pieceSize = archive::kDefaultPieceSize;
  const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[pieceSize]());
  const std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[kReadSize]);
  for (std::size_t i = 0; i < count; ++i) {
    const archive::IndexEntry record = archive::IndexEntry::Read(&index[archive::IndexEntry::kSize * i]);
    const std::string name(reinterpret_cast<const char*>(record.name),
                           strnlen(reinterpret_cast<const char*>(record.name), archive::IndexEntry::kNameSize));
    const std::uint32_t size = record.size;
    // The first read holds any entry's header, as the tool's does.
    const std::size_t first = size < kReadSize ? size : kReadSize;
    ReadAll(archive, input.get(), first, name);
    std::uint64_t left = archive::KindOf(input.get(), size).outputSize(input.get(), size);
    for (std::uint64_t unread = size - first; unread > 0;) {
      const std::size_t n = unread < kReadSize ? static_cast<std::size_t>(unread) : kReadSize;
      ReadAll(archive, input.get(), n, name);
      unread -= n;
    }

    const int out = open((folder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) Fail("cannot create " + name);
    while (left > 0) {
      const std::size_t n = left < pieceSize ? static_cast<std::size_t>(left) : pieceSize;
      if (write(out, piece.get(), n) != static_cast<ssize_t>(n)) Fail("cannot write " + name);
      left -= n;
    }
    if (close(out) != 0) Fail("cannot write " + name);
  }
  close(archive);
  return 0;
}
