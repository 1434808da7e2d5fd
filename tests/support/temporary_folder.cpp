/*
 * Makes a randomly named root under the system's temporary directory, with an output folder inside
 * and a path for the archive, whose file is not created here. Emptying, listing and reading work
 * on the output folder alone, while destruction removes the whole root.
 */
#include "tests/support/temporary_folder.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "tests/support/archive_builder.h"

namespace fs = std::filesystem;

namespace fixture {

TemporaryFolder::TemporaryFolder() {
  // A name no other test process has taken: create_directory makes it only
  // where nothing is.
  std::random_device seed;
  std::mt19937_64 random(seed());
  // A name already taken by a folder leaves root_ empty, so another is tried.
  for (int attempt = 0; root_.empty(); ++attempt) {
    if (attempt == 100) throw std::runtime_error("no temporary folder could be made");
    const fs::path path = fs::temp_directory_path() / ("portemina-output-" + std::to_string(random()));
    if (fs::create_directory(path)) root_ = path.u8string();
  }
  output_ = root_ + "/out";
  archivePath_ = root_ + "/archive.dat";
  fs::create_directory(fs::u8path(output_));
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  fs::remove_all(fs::u8path(root_), ignored);
}

void TemporaryFolder::Empty() const {
  // The paths are collected first, so that nothing is removed from under the iterator.
  std::vector<fs::path> previous;
  for (const auto& entry : fs::directory_iterator(fs::u8path(output_))) previous.push_back(entry.path());
  for (const fs::path& path : previous) fs::remove_all(path);
}

std::vector<std::string> TemporaryFolder::Files() const {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(fs::u8path(output_))) {
    // is_regular_file follows links, so a link to a file must be ruled out separately.
    if (entry.is_regular_file() && !entry.is_symlink()) files.push_back(entry.path().filename().u8string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<Bytes> TemporaryFolder::Read(const std::string& name) const {
  return ReadFile(fs::u8path(output_ + "/" + name));
}

}  // namespace fixture
