// Writes the archives the desktop window's tests open: the archive of every
// kind, and one of many small entries for stopping a conversion halfway.
// With a third argument, also the files the archive of every kind must come
// out as, into that folder.
// Usage: portemina_gui_fixtures FOLDER MANY_COUNT [EXPECTED_FOLDER]

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/archive_builder.h"
#include "tests/support/every_kind_archive.h"

using fixture::ArchiveBuilder;

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s FOLDER MANY_COUNT [EXPECTED_FOLDER]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  fixture::WriteFile(folder + "/kinds.dat", fixture::EveryKindArchive().Build());
  if (argc == 4) {
    for (const fixture::KindEntry& e : fixture::EveryKindEntries()) {
      fixture::WriteFile(std::string(argv[3]) + "/" + e.fileName, e.file);
    }
  }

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
