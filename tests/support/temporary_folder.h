#pragma once

// A temporary folder of a test's own for a conversion by the library alone:
// the archive's file beside an output folder, all of it removed at the end.
// Paths and names are UTF-8, as the converter takes them.

#include <optional>
#include <string>
#include <vector>

#include "tests/support/bytes.h"

namespace fixture {

class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& ArchivePath() const { return archivePath_; }
  // The output folder, as the converter takes it: its path and a separator.
  std::string Prefix() const { return output_ + "/"; }

  // Removes everything the output folder holds, for the next conversion.
  void Empty() const;
  // The names of the output folder's regular files, sorted.
  std::vector<std::string> Files() const;
  std::optional<Bytes> Read(const std::string& name) const;

 private:
  std::string root_;
  std::string output_;
  std::string archivePath_;
};

}  // namespace fixture
