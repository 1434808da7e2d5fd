// The I/O floor of a conversion, for `make bench` to measure the tool
// against: it reads the archive as the tool does (the header, the index, then
// each entry in one read into a block of its own, with the same advice to
// the system) and writes, under each
// entry's name, a file of the size the tool's output has, from one reused
// buffer in pieces of the tool's size, with no work in between. What the
// tool takes beyond this is its own work; what this takes is the kernel's.
// Usage: portemina_io_floor ARCHIVE FOLDER

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/memory.h"

namespace {

std::uint32_t LE32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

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

// The size of the file the tool makes of this entry.
std::uint64_t OutputSize(const std::uint8_t* entry, std::uint32_t size) {
  if (size >= 10 && entry[0] == 'B' && entry[1] == '1') return LE32(entry + 6);
  if (size >= 46 && entry[0] == 'P' && entry[1] == 'W') {
    const std::uint64_t samples = 2 * std::uint64_t{LE32(entry + 42)};
    if (samples + 36 <= 0xFFFFFFFFu) return 44 + samples;
  }
  return size;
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

  std::uint8_t header[16];
  ReadAll(archive, header, sizeof header, "the header");
  const std::size_t count = header[8] | (header[9] << 8);
  std::vector<std::uint8_t> index(16 * count);
  if (pread(archive, index.data(), index.size(), LE32(header + 10)) != static_cast<ssize_t>(index.size())) {
    Fail("cannot read the index");
  }

  const std::size_t pieceSize = TForm1::kOutputPieceSize;
  const std::unique_ptr<std::uint8_t[]> piece(new std::uint8_t[pieceSize]());
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* record = &index[16 * i];
    const std::string name(reinterpret_cast<const char*>(record), strnlen(reinterpret_cast<const char*>(record), 12));
    const std::uint32_t size = LE32(record + 12);
    const std::unique_ptr<std::uint8_t[]> entry(new std::uint8_t[size]);
    vcl::AdviseLargeBlock(entry.get(), size);
    ReadAll(archive, entry.get(), size, name);
    std::uint64_t left = OutputSize(entry.get(), size);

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
