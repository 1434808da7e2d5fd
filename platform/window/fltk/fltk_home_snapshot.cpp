#include "platform/window/fltk/fltk_home_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vcl::fltk {

namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The whole of a regular file, or false when it cannot be read.
bool ReadWhole(const std::string& path, std::string& bytes, unsigned& mode) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  mode = static_cast<unsigned>(info.st_mode & 07777);
  char buffer[65536];
  while (ok) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return ok;
}

// Replaces a file by the given bytes through a new file renamed over it,
// so that the file is never seen half written.
void WriteWhole(const std::string& path, const std::string& bytes, unsigned mode) {
  std::string temporary = path + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return;
  std::size_t done = 0;
  bool ok = fchmod(fd, static_cast<mode_t>(mode)) == 0;
  while (ok && done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    ok = put > 0;
    if (ok) done += static_cast<std::size_t>(put);
  }
  ok = close(fd) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) unlink(temporary.c_str());
}

}  // namespace

std::vector<std::string> FolderWithParents(const std::string& folder) {
  std::vector<std::string> folders;
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    folders.push_back(folder.substr(0, slash));
  }
  folders.push_back(folder);
  return folders;
}

HomeSnapshot::HomeSnapshot(const std::vector<std::string>& files, const std::vector<std::string>& folders) {
  for (const std::string& path : folders) folders_.push_back({path, Exists(path)});
  for (const std::string& path : files) {
    File file{path, Exists(path), {}, 0};
    // A file that cannot be read is left as the toolkit leaves it: it could
    // not be put back as it was.
    if (file.existed && !ReadWhole(path, file.bytes, file.mode)) continue;
    files_.push_back(std::move(file));
  }
}

HomeSnapshot FltkSettings() {
  const char* home = std::getenv("HOME");
  // Without a home FLTK keeps no settings.
  if (home == nullptr || *home != '/') return HomeSnapshot({}, {});
  const std::string fltk = std::string(home) + "/.fltk";
  return HomeSnapshot({fltk + "/fltk.org/fltk.prefs", fltk + "/fltk.org/filechooser.prefs"},
                      {fltk, fltk + "/fltk.org"});
}

void HomeSnapshot::Restore() const {
  for (const File& file : files_) {
    if (!file.existed) {
      unlink(file.path.c_str());
      continue;
    }
    std::string now;
    unsigned mode = 0;
    if (ReadWhole(file.path, now, mode) && now == file.bytes && mode == file.mode) continue;
    WriteWhole(file.path, file.bytes, file.mode);
  }
  for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
    if (!folder->existed) rmdir(folder->path.c_str());
  }
}

}  // namespace vcl::fltk
