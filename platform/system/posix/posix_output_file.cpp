#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/system/file_identity.h"
#include "platform/system/os.h"
#include "platform/system/output_file.h"

namespace vcl {

namespace {

// The temporary name of the output being made, for the stop signals'
// handler, which may not allocate: set and cleared only with those signals
// held, so the handler never sees half a name. Unnamed files need no entry.
char gTemporary[PATH_MAX];
volatile sig_atomic_t gHasTemporary = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveTemporaryAndStop(int signal) {
  if (gHasTemporary) ::unlink(gTemporary);
  // The handler was a one-time one (SA_RESETHAND): the signal, raised
  // again, ends the process as it would have without the handler.
  ::raise(signal);
}

// Installed with the first output, as before it there is nothing to remove.
// A signal the process was started to ignore (nohup) stays ignored.
void RemoveTemporaryOnStopSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryAndStop;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
  for (int s : kStopSignals) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::sigaction(s, &action, nullptr);
  }
}

// Holds the stop signals for its lifetime: while a temporary name comes
// into being, is recorded, or becomes the output's, a signal waits.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int s : kStopSignals) sigaddset(&stops, s);
    ::sigprocmask(SIG_BLOCK, &stops, &previous_);
  }
  ~StopSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// write() may take less than asked (a signal, a pipe); the rest follows
// until it is all taken or the system refuses.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The running executable's identity, looked up once: it is the same file
// for the life of the process, however many existing names are met.
bool IsRunningExecutable(FileIdentity identity) {
  static const std::optional<FileIdentity> self = []() -> std::optional<FileIdentity> {
    struct stat info;
    if (::stat(os::ExecutablePath().c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  }();
  return self && *self == identity;
}

// Whether what `existing` describes at `path` may be replaced: a link
// itself (never its target), or a regular file that opening for writing
// would take, unless the tool is reading it (the archive) or running from
// it. A FIFO, socket, device or folder is never opened or replaced.
bool MayReplace(const std::string& path, const struct stat& existing) {
  if (S_ISLNK(existing.st_mode)) return true;
  if (!S_ISREG(existing.st_mode)) return false;
  const FileIdentity identity{static_cast<std::uint64_t>(existing.st_dev), static_cast<std::uint64_t>(existing.st_ino)};
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 && !IsOpenForReading(identity) &&
         !IsRunningExecutable(identity);
}

// An unnamed file is given its name through /proc, which a system may lack.
bool UnnamedFilesCanBeNamed() {
  static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
  return procFds;
}

// Gives the unnamed file `fd` the name `path`. Straight from its handle
// where the process may (AT_EMPTY_PATH takes the capability to read any
// folder: root's), else through /proc, whose walk to the handle costs a
// tenth more per small entry; once refused, the first way is not tried
// again.
bool LinkUnnamed(int fd, const std::string& path) {
  static bool fromHandle = true;
  if (fromHandle) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != EPERM && errno != ENOENT && errno != EINVAL) return false;
    fromHandle = false;
  }
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A hidden name of the tool's own in `folder`, new in this process.
std::string NextTemporaryName(const std::string& folder) {
  static unsigned counter = 0;
  return folder + ".portemina-conv-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

// A new file under a hidden name of the tool's own in `folder`, unique in
// this process; one left by a killed process of the same number is stepped
// over. Made exclusively and never through a link.
int CreateNamedTemporary(const std::string& folder, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = NextTemporaryName(folder);
    if (name.size() >= sizeof gTemporary) return -1;
    const StopSignalsHeld held;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::memcpy(gTemporary, name.c_str(), name.size() + 1);
      gHasTemporary = 1;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Gives the unnamed file `fd` a temporary name of the tool's own in
// `folder`, which Close renames over the entry's name once the file is
// closed whole. The stop signals wait meanwhile, and the name is known to
// their handler.
bool LinkUnderTemporaryName(int fd, const std::string& folder, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = NextTemporaryName(folder);
    if (name.size() >= sizeof gTemporary) break;
    const StopSignalsHeld held;
    if (LinkUnnamed(fd, name)) {
      std::memcpy(gTemporary, name.c_str(), name.size() + 1);
      gHasTemporary = 1;
      return true;
    }
    if (errno != EEXIST) break;
  }
  name.clear();
  return false;
}

}  // namespace

OutputFile::~OutputFile() {
  if (handle_ >= 0) Remove();
}

bool OutputFile::Create(const std::string& path) {
  RemoveTemporaryOnStopSignals();
  refused_ = false;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  // Where the folder has unnamed files, the output is one, which no signal
  // or crash can leave behind; what is at the name is looked at only when
  // it is given the name (Close), so a name that does not exist yet, the
  // usual case, costs no look at all.
  int fd = -1;
  if (UnnamedFilesCanBeNamed())
    fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  std::string temporary;
  if (fd < 0) {
    // A file system without unnamed files: what is at the name is looked
    // at first, never followed, then the output is made under a temporary
    // name and renamed over it when complete.
    struct stat existing;
    const bool exists = ::lstat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && !MayReplace(path, existing)) return false;
    fd = CreateNamedTemporary(folder, temporary);
  }
  if (fd < 0) return false;
  path_ = path;
  folder_ = folder;
  temporary_ = temporary;
  handle_ = fd;
  return true;
}

bool OutputFile::Write(const std::uint8_t* bytes, std::size_t size) {
  return handle_ >= 0 && WriteAll(static_cast<int>(handle_), bytes, size);
}

std::uint64_t OutputFile::CopyFrom(std::FILE* from, std::uint64_t offset, std::uint64_t size) {
  // Once the system has said it has no such copy, or none between these
  // file systems, it is not asked again.
  static bool unavailable = false;
  if (handle_ < 0 || unavailable || offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
  loff_t in = static_cast<loff_t>(offset);
  const ssize_t n =
      ::copy_file_range(::fileno(from), &in, static_cast<int>(handle_), nullptr, static_cast<std::size_t>(size), 0);
  if (n < 0 && (errno == ENOSYS || errno == EXDEV || errno == EOPNOTSUPP)) unavailable = true;
  return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

bool OutputFile::AppendZeros(std::uint64_t count) {
  // The file is extended instead of written: the tail reads as zeros, and
  // where the file system has holes it takes no room on the disk and no
  // time, however much a damaged entry declares.
  if (handle_ < 0) return false;
  if (count == 0) return true;
  const int fd = static_cast<int>(handle_);
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < 0 || count > static_cast<std::uint64_t>(INT64_MAX) - static_cast<std::uint64_t>(end)) return false;
  return ::ftruncate(fd, static_cast<off_t>(static_cast<std::uint64_t>(end) + count)) == 0;
}

bool OutputFile::Close() {
  if (handle_ < 0) return false;
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  bool kept = false;
  bool closed = false;
  if (temporary_.empty()) {
    // linkat never replaces: a new name takes the output at once; an error
    // that only the closing reports takes it away again, as nothing was
    // there before it. A name that exists is looked at now, never followed:
    // what may not be replaced stays, and the output is refused as opening
    // it for writing would have been; what may is replaced below, like a
    // named temporary's.
    if (LinkUnnamed(fd, path_)) {
      kept = ::close(fd) == 0;
      if (!kept) ::unlink(path_.c_str());
      closed = true;
    } else if (errno == EEXIST) {
      struct stat existing;
      if (::lstat(path_.c_str(), &existing) == 0 && !MayReplace(path_, existing)) {
        refused_ = true;
      } else {
        LinkUnderTemporaryName(fd, folder_, temporary_);
      }
    }
  }
  if (!closed && temporary_.empty()) {
    ::close(fd);
  } else if (!closed) {
    // Renamed over the name, which it takes all at once, only when the
    // file was closed whole; otherwise what was there stays.
    kept = ::close(fd) == 0;
    const StopSignalsHeld held;
    kept = kept && ::rename(temporary_.c_str(), path_.c_str()) == 0;
    if (!kept) ::unlink(temporary_.c_str());
    gHasTemporary = 0;
  }
  path_.clear();
  temporary_.clear();
  return kept;
}

void OutputFile::Remove() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    gHasTemporary = 0;
  }
  path_.clear();
  temporary_.clear();
}

}  // namespace vcl
