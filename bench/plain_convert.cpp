// The conversion of compressed entries done the plain way, for `make bench`
// to measure the program against: the archive read with buffered streams,
// each "B1" entry expanded by the plain ring decoder into a zeroed buffer of
// its declared size and written out; every other entry written as stored.
// Usage: portemina_plain_convert ARCHIVE FOLDER

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/plain_lzss_decode.h"

namespace {

std::uint32_t LE32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "portemina_plain_convert: %s\n", what.c_str());
  std::exit(1);
}

void WriteFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) Fail("cannot create " + path);
  if (std::fwrite(bytes, 1, size, out) != size || std::fclose(out) != 0) Fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ARCHIVE FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = std::string(argv[2]) + "/";
  std::FILE* archive = std::fopen(argv[1], "rb");
  if (!archive) Fail(std::string("cannot open ") + argv[1]);

  std::uint8_t header[16];
  if (std::fread(header, 1, 16, archive) != 16 || std::memcmp(header, "HVS0", 4) != 0) Fail("not an archive");
  const std::size_t count = header[8] | (header[9] << 8);
  std::vector<std::uint8_t> index(16 * count);
  if (std::fseek(archive, static_cast<long>(LE32(header + 10)), SEEK_SET) != 0 ||
      std::fread(index.data(), 1, index.size(), archive) != index.size() || std::fseek(archive, 16, SEEK_SET) != 0) {
    Fail("cannot read the index");
  }

  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* record = &index[16 * i];
    const std::string name(reinterpret_cast<const char*>(record), strnlen(reinterpret_cast<const char*>(record), 12));
    const std::uint32_t size = LE32(record + 12);
    std::vector<std::uint8_t> entry(size);
    if (std::fread(entry.data(), 1, size, archive) != size) Fail("cannot read " + name);
    if (size >= 10 && entry[0] == 'B' && entry[1] == '1') {
      const std::uint32_t packedLength = std::min<std::uint32_t>(LE32(&entry[2]), size - 10);
      const std::uint32_t unpackedSize = LE32(&entry[6]);
      std::uint8_t* expanded = static_cast<std::uint8_t*>(std::calloc(unpackedSize + 1, 1));
      if (!expanded) Fail("out of memory for " + name);
      fixture::PlainLzssDecode(&entry[10], expanded, packedLength, unpackedSize);
      WriteFile(folder + name, expanded, unpackedSize);
      std::free(expanded);
    } else {
      WriteFile(folder + name, entry.data(), size);
    }
  }
  std::fclose(archive);
  return 0;
}
