#include "platform/system/file_identity.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vcl {

namespace {

// The program reads one archive at a time; a list is all it takes.
std::vector<std::pair<const void*, FileIdentity>>& OpenForReading() {
  static std::vector<std::pair<const void*, FileIdentity>> files;
  return files;
}

}  // namespace

void NoteOpenForReading(const void* stream, FileIdentity identity) { OpenForReading().emplace_back(stream, identity); }

void ForgetOpenForReading(const void* stream) {
  auto& files = OpenForReading();
  files.erase(std::remove_if(files.begin(), files.end(), [&](const auto& f) { return f.first == stream; }),
              files.end());
}

bool IsOpenForReading(FileIdentity identity) {
  const auto& files = OpenForReading();
  return std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.second == identity; });
}

}  // namespace vcl
