#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/system/file_identity.h"
#include "platform/system/os.h"
#include "platform/system/output_file.h"
#include "platform/system/text.h"

namespace vcl {

namespace {

// The temporary of the output being made, for the stop signals' handler,
// which may not allocate: the folder's handle and the name in it, set and
// cleared only with those signals held, so the handler never sees half a
// name. Unnamed files need no entry.
constexpr std::size_t kTemporaryNameSize = 48;
int gTemporaryFolder = -1;
char gTemporary[kTemporaryNameSize];
volatile sig_atomic_t gHasTemporary = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Runs with every stop signal held, so that further ones, of any kind and
// however many, wait while the temporary is removed. Only then is the
// signal's own default restored and the signal raised and let through: the
// process ends as it would have without the handler.
void RemoveTemporaryAndStop(int signal) {
  if (gHasTemporary) ::unlinkat(gTemporaryFolder, gTemporary, 0);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  ::raise(signal);
  sigset_t raised;
  sigemptyset(&raised);
  sigaddset(&raised, signal);
  ::sigprocmask(SIG_UNBLOCK, &raised, nullptr);
}

// Installed with the first output, as before it there is nothing to remove.
// A signal the process was started to ignore (nohup) stays ignored.
void RemoveTemporaryOnStopSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryAndStop;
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

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// The running executable: its identity, taken from the running file itself
// through the system's link to it, which leads to the file even once its
// path is removed or replaced; and its path, for its name. Looked up once,
// when the first output folder is opened: the same file for the life of the
// process, however many existing names are met.
struct RunningFile {
  std::optional<FileIdentity> identity;
  std::string path;
};

const RunningFile& RunningExecutable() {
  static const RunningFile self = [] {
    RunningFile file;
    struct stat info;
    const int fd = ::open("/proc/self/exe", O_PATH | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &info) == 0) file.identity = IdentityOf(info);
    if (fd >= 0) ::close(fd);
    file.path = os::ExecutablePath();
    return file;
  }();
  return self;
}

// Whether `folder` lists both names exactly, each as a file of its own.
bool ListsBoth(int folder, const std::string& one, const std::string& other) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return false;
  }
  bool seenOne = false;
  bool seenOther = false;
  while (const dirent* entry = ::readdir(listing)) {
    seenOne = seenOne || one == entry->d_name;
    seenOther = seenOther || other == entry->d_name;
  }
  ::closedir(listing);
  return seenOne && seenOther;
}

// Whether the existing `name` in `folder` is, or may be, the file at
// `path` under another spelling. Where a file system does not tell case
// apart (FAT, exFAT, a case-folding ext4 folder), a name in another case
// leads to the same file, and some of those systems (FUSE FAT, exFAT) even
// give each spelling an identity of its own, so the identity cannot tell.
// Two spellings are two files only where the folder lists both.
bool MaySpell(int folder, const struct stat& folderInfo, const std::string& name, const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty() || FoldCase(base) != FoldCase(name)) return false;
  struct stat baseFolder;
  const std::string parent = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : path.substr(0, slash);
  if (::stat(parent.c_str(), &baseFolder) != 0 || !(IdentityOf(baseFolder) == IdentityOf(folderInfo))) return false;
  return base == name || !ListsBoth(folder, name, base);
}

bool IsRunningExecutable(FileIdentity identity) {
  const RunningFile& self = RunningExecutable();
  return self.identity && *self.identity == identity;
}

// Whether what `existing` describes at `name` in `folder` may be replaced:
// a link itself (never its target), or a regular file that opening for
// writing would take, unless the tool is reading it (the archive) or
// running from it, by identity or by name. A FIFO, socket, device or
// folder is never opened or replaced.
bool MayReplace(int folder, const std::string& name, const struct stat& existing) {
  if (S_ISLNK(existing.st_mode)) return true;
  if (!S_ISREG(existing.st_mode)) return false;
  const FileIdentity identity = IdentityOf(existing);
  if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0 || IsOpenForReading(identity) ||
      IsRunningExecutable(identity)) {
    return false;
  }
  struct stat folderInfo;
  if (::fstat(folder, &folderInfo) != 0) return false;
  std::vector<std::string> kept = PathsOpenForReading();
  kept.push_back(RunningExecutable().path);
  return std::none_of(kept.begin(), kept.end(),
                      [&](const std::string& path) { return MaySpell(folder, folderInfo, name, path); });
}

// An unnamed file is given its name through /proc, which a system may lack.
bool UnnamedFilesCanBeNamed() {
  static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
  return procFds;
}

// Gives the unnamed file `fd` the name `name` in `folder`. Straight from its
// handle where the process may (AT_EMPTY_PATH takes the capability to read
// any folder: root's, or anyone's since Linux 6.10), else through /proc,
// whose walk to the handle costs a tenth more per small entry. The first
// way is given up only once the second has done what it refused: a folder
// that went away refuses both, and says nothing of the first.
bool LinkUnnamed(int fd, int folder, const char* name) {
  static bool fromHandle = true;
  if (fromHandle) {
    if (::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0) return true;
    if (errno != EPERM && errno != ENOENT && errno != EINVAL) return false;
  }
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW) != 0) return false;
  fromHandle = false;
  return true;
}

// A hidden name of the tool's own that nobody can tell in advance, so that
// files planted under likely names never stand in the way: 64 bits from
// the system's random source, else from the clock and a count.
void NewTemporaryName(char (&name)[kTemporaryNameSize]) {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    static std::uint64_t count = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    bits = (static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec)) ^
           (static_cast<std::uint64_t>(::getpid()) << 40) ^ (++count * 0x9E3779B97F4A7C15u);
  }
  std::snprintf(name, sizeof name, ".portemina-conv-%016llx.tmp", static_cast<unsigned long long>(bits));
}

// Records `name` in `folder` as the temporary the handler removes; with the
// stop signals held.
void NoteTemporary(int folder, const char (&name)[kTemporaryNameSize]) {
  std::memcpy(gTemporary, name, sizeof gTemporary);
  gTemporaryFolder = folder;
  gHasTemporary = 1;
}

// A new file under a temporary name in `folder`, made exclusively and never
// through a link; a name that is taken is stepped over.
int CreateNamedTemporary(int folder, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[kTemporaryNameSize];
    NewTemporaryName(name);
    const StopSignalsHeld held;
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      NoteTemporary(folder, name);
      temporary = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Gives the unnamed file `fd` a temporary name in `folder`, which Close
// renames over the entry's name once the file is closed whole. The stop
// signals wait meanwhile, and the name is known to their handler.
bool LinkUnderTemporaryName(int fd, int folder, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[kTemporaryNameSize];
    NewTemporaryName(name);
    const StopSignalsHeld held;
    if (LinkUnnamed(fd, folder, name)) {
      NoteTemporary(folder, name);
      temporary = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// A name the system did not give for want of room or through an I/O error
// is a write that did not reach the disk; any other refusal says that the
// file cannot be made under that name.
OutputStatus NameNotGiven() {
  return errno == ENOSPC || errno == EDQUOT || errno == EIO ? OutputStatus::NotClosed : OutputStatus::NotCreated;
}

}  // namespace

OutputFolderHandle::OutputFolderHandle(const std::string& prefix) {
  // A folder the user may write but not list still takes files.
  const char* const path = prefix.empty() ? "." : prefix.c_str();
  int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  handle_ = fd;
  RunningExecutable();
}

OutputFolderHandle::~OutputFolderHandle() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

OutputFile::~OutputFile() {
  if (handle_ >= 0) Remove();
}

OutputStatus OutputFile::Create(OutputFolderHandle& folder, const std::string& name) {
  RemoveTemporaryOnStopSignals();
  if (folder.handle_ < 0) return OutputStatus::NotCreated;
  const int dir = static_cast<int>(folder.handle_);
  // Where the folder has unnamed files, the output is one, which no signal
  // or crash can leave behind; what is at the name is looked at only when
  // it is given the name (Close), so a name that does not exist yet, the
  // usual case, costs no look at all.
  int fd = -1;
  if (UnnamedFilesCanBeNamed()) fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  std::string temporary;
  if (fd < 0) {
    // A file system without unnamed files: what is at the name is looked
    // at first, never followed, then the output is made under a temporary
    // name and renamed over it when complete.
    struct stat existing;
    const bool exists = ::fstatat(dir, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return OutputStatus::NotCreated;
    if (exists && !MayReplace(dir, name, existing)) return OutputStatus::Refused;
    fd = CreateNamedTemporary(dir, temporary);
    if (fd < 0) return OutputStatus::NotCreated;
  }
  folder_ = &folder;
  name_ = name;
  temporary_ = temporary;
  handle_ = fd;
  return OutputStatus::Done;
}

OutputStatus OutputFile::Write(const std::uint8_t* bytes, std::size_t size) {
  return handle_ >= 0 && WriteAll(static_cast<int>(handle_), bytes, size) ? OutputStatus::Done
                                                                          : OutputStatus::NotWritten;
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

OutputStatus OutputFile::AppendZeros(std::uint64_t count) {
  if (handle_ < 0) return OutputStatus::NotWritten;
  if (count == 0) return OutputStatus::Done;
  const int fd = static_cast<int>(handle_);
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  if (end < 0 || count > static_cast<std::uint64_t>(INT64_MAX) - static_cast<std::uint64_t>(end)) {
    return OutputStatus::NotWritten;
  }
  // The file is extended instead of written: the tail reads as zeros, and
  // where the file system has holes it takes no room on the disk and no
  // time, however much a damaged entry declares.
  const off_t newEnd = static_cast<off_t>(static_cast<std::uint64_t>(end) + count);
  if (::ftruncate(fd, newEnd) == 0 && ::lseek(fd, newEnd, SEEK_SET) == newEnd) return OutputStatus::Done;
  // A file that may not grow that long (a file-size limit) would not take
  // the zeros written either.
  if (errno == EFBIG) return OutputStatus::NotWritten;
  // Some file systems will not extend a file (FUSE FAT): there the zeros
  // are written, and a full disk is a write that failed.
  static const std::uint8_t kZeros[64 * 1024] = {};
  while (count > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof kZeros));
    if (!WriteAll(fd, kZeros, n)) return OutputStatus::NotWritten;
    count -= n;
  }
  return OutputStatus::Done;
}

OutputStatus OutputFile::Close() {
  if (handle_ < 0) return OutputStatus::NotClosed;
  const int fd = static_cast<int>(handle_);
  const int dir = static_cast<int>(folder_->handle_);
  handle_ = -1;
  OutputStatus status = OutputStatus::Done;
  if (temporary_.empty()) {
    // linkat never replaces: a new name takes the output at once; an error
    // that only the closing reports takes it away again, as nothing was
    // there before it. A name that exists is looked at now, never followed:
    // what may not be replaced stays, and the output is refused as opening
    // it for writing would have been; what may is replaced below, like a
    // named temporary's.
    if (LinkUnnamed(fd, dir, name_.c_str())) {
      if (::close(fd) != 0) {
        ::unlinkat(dir, name_.c_str(), 0);
        status = OutputStatus::NotClosed;
      }
      name_.clear();
      return status;
    }
    if (errno != EEXIST) {
      status = NameNotGiven();
    } else {
      struct stat existing;
      if (::fstatat(dir, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && !MayReplace(dir, name_, existing)) {
        status = OutputStatus::Refused;
      } else if (!LinkUnderTemporaryName(fd, dir, temporary_)) {
        status = NameNotGiven();
      }
    }
  }
  if (status != OutputStatus::Done) {
    ::close(fd);
  } else {
    // Renamed over the name, which it takes all at once, only when the
    // file was closed whole; otherwise what was there stays.
    const bool closed = ::close(fd) == 0;
    const StopSignalsHeld held;
    if (!closed) {
      status = OutputStatus::NotClosed;
    } else if (::renameat(dir, temporary_.c_str(), dir, name_.c_str()) != 0) {
      status = NameNotGiven();
    }
    if (status != OutputStatus::Done) ::unlinkat(dir, temporary_.c_str(), 0);
    gHasTemporary = 0;
  }
  name_.clear();
  temporary_.clear();
  return status;
}

void OutputFile::Remove() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
  if (!temporary_.empty()) {
    ::unlinkat(static_cast<int>(folder_->handle_), temporary_.c_str(), 0);
    gHasTemporary = 0;
  }
  name_.clear();
  temporary_.clear();
}

std::thread StartWritingThread(std::function<void()> work) {
  // A new thread starts with its creator's signal mask.
  const StopSignalsHeld held;
  std::thread thread(std::move(work));
  // Named, so that a profile of the tool tells its work from the decoder's.
  ::pthread_setname_np(thread.native_handle(), "piece-writer");
  return thread;
}

}  // namespace vcl
