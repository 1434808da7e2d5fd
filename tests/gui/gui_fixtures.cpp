// Writes the archives the desktop window's tests open: one with an entry of
// every kind, and one of many small entries for stopping a conversion
// halfway. Usage: portemina_gui_fixtures FOLDER MANY_COUNT

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/archive_builder.h"

using fixture::ArchiveBuilder;
using fixture::Bytes;

namespace {

Bytes Repetitive(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i / 7) % 13 + 'a');
  return bytes;
}

Bytes AllCodes() {
  Bytes codes;
  for (int round = 0; round < 4; ++round) {
    for (int code = 0; code < 256; ++code) codes.push_back(static_cast<std::uint8_t>(code));
  }
  return codes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER MANY_COUNT\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];

  // "表示.txt" in code page 932: its second byte is a backslash.
  const std::string shownName = "\x95\x5C\x8E\xA6.txt";
  fixture::WriteFile(folder + "/kinds.dat",
                     ArchiveBuilder()
                         .Add("readme.txt", fixture::ToBytes("stored as it is\n"))
                         .Add("picture.bmp", fixture::CompressedEntry(Repetitive(3000)))
                         .Add("voice.wav", fixture::SoundEntry({}, AllCodes()))
                         .Add(shownName, fixture::ToBytes("a name in Shift-JIS\n"))
                         .Build());

  ArchiveBuilder many;
  const long count = std::strtol(argv[2], nullptr, 10);
  for (long i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "m%05ld.bin", i);
    many.Add(name, fixture::ToBytes("entry " + std::to_string(i) + "\n"));
  }
  fixture::WriteFile(folder + "/many.dat", many.Build());
  return 0;
}
