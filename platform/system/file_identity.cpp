/*
 * Keeps one process-wide list of streams open for reading, with each file's identity and path. An
 * entry lasts from its noting until it is forgotten by the same stream pointer. The list has no
 * lock, so calls must not overlap across threads.
 */
#include "platform/system/file_identity.h"

#include <algorithm>
#include <vector>

namespace vcl {

namespace {

struct OpenFile {
  const void* stream;
  FileIdentity identity;
  std::string path;
};

// The program reads one archive at a time; a list is all it takes.
std::vector<OpenFile>& OpenForReading() {
  static std::vector<OpenFile> files;
  return files;
}

}  // namespace

void NoteOpenForReading(const void* stream, FileIdentity identity, const std::string& path) {
  OpenForReading().push_back({stream, identity, path});
}

// A stream never noted matches nothing, so FileCloser can call this for every stream.
void ForgetOpenForReading(const void* stream) {
  auto& files = OpenForReading();
  files.erase(std::remove_if(files.begin(), files.end(), [&](const OpenFile& f) { return f.stream == stream; }),
              files.end());
}

bool IsOpenForReading(FileIdentity identity) {
  const auto& files = OpenForReading();
  return std::any_of(files.begin(), files.end(), [&](const OpenFile& f) { return f.identity == identity; });
}

std::vector<std::string> PathsOpenForReading() {
  std::vector<std::string> paths;
  for (const OpenFile& f : OpenForReading()) {
    // An entry noted without a path still counts in IsOpenForReading.
    if (!f.path.empty()) paths.push_back(f.path);
  }
  return paths;
}

}  // namespace vcl
