// Test-only: a library preloaded into the tool's process (LD_PRELOAD) that
// makes the system refuse or fail what systems unlike the test machine
// refuse or fail, named in SYSTEM_FAULTS (comma-separated):
//   no-unnamed-files   open(O_TMPFILE) is not supported (FAT, older kernels)
//   no-link-by-handle  linkat(AT_EMPTY_PATH) says ENOENT, as kernels before
//                      6.10 do for a user without the capability
//   rename-fails       renameat fails with EIO
//   close-fails        closing an output file reports EIO (the file is
//                      closed all the same, as the system does)
//   read-fails-at=N    fread gives nothing more once N bytes were read
// Every other call goes to the system unchanged.

#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

bool Fault(const char* name) {
  const char* faults = getenv("SYSTEM_FAULTS");
  if (faults == nullptr) return false;
  const std::size_t length = strlen(name);
  for (const char* at = strstr(faults, name); at != nullptr; at = strstr(at + 1, name)) {
    const bool starts = at == faults || at[-1] == ',';
    const char end = at[length];
    if (starts && (end == '\0' || end == ',' || end == '=')) return true;
  }
  return false;
}

long long FaultValue(const char* name) {
  const char* faults = getenv("SYSTEM_FAULTS");
  const char* at = faults == nullptr ? nullptr : strstr(faults, name);
  return at == nullptr ? -1 : atoll(at + strlen(name) + 1);
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The descriptors of output files, made unnamed or under the tool's
// temporary names; a process has few open at a time.
constexpr int kTracked = 1024;
bool gOutput[kTracked];

void NoteIfOutput(int fd, const char* path, int flags) {
  const bool output = (flags & O_TMPFILE) == O_TMPFILE || strstr(path, ".portemina-conv-") != nullptr;
  if (fd >= 0 && fd < kTracked) gOutput[fd] = output && (flags & O_ACCMODE) != O_RDONLY;
}

int OpenAt(int dir, const char* path, int flags, mode_t mode, const char* real) {
  if ((flags & O_TMPFILE) == O_TMPFILE && Fault("no-unnamed-files")) {
    errno = EOPNOTSUPP;
    return -1;
  }
  using OpenAtFunction = int (*)(int, const char*, int, ...);
  static const OpenAtFunction next = Next<OpenAtFunction>(real);
  const int fd = next(dir, path, flags, mode);
  NoteIfOutput(fd, path, flags);
  return fd;
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int openat(int dir, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return OpenAt(dir, path, flags, mode, "openat");
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  return OpenAt(dir, path, flags, mode, "openat64");
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  if ((flags & AT_EMPTY_PATH) && Fault("no-link-by-handle")) {
    errno = ENOENT;
    return -1;
  }
  static const auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  return next(fromDir, from, toDir, to, flags);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  if (Fault("rename-fails")) {
    errno = EIO;
    return -1;
  }
  static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  return next(fromDir, from, toDir, to);
}

int close(int fd) {
  static const auto next = Next<int (*)(int)>("close");
  const bool output = fd >= 0 && fd < kTracked && gOutput[fd];
  if (output) gOutput[fd] = false;
  const int result = next(fd);
  if (result == 0 && output && Fault("close-fails")) {
    errno = EIO;
    return -1;
  }
  return result;
}

size_t fread(void* into, size_t size, size_t count, FILE* file) {
  static const auto next = Next<size_t (*)(void*, size_t, size_t, FILE*)>("fread");
  static long long read = 0;
  const long long limit = Fault("read-fails-at") ? FaultValue("read-fails-at") : -1;
  if (limit >= 0 && size == 1) {
    const long long left = limit > read ? limit - read : 0;
    if (static_cast<long long>(count) > left) count = static_cast<size_t>(left);
  }
  const size_t got = next(into, size, count, file);
  read += static_cast<long long>(got * size);
  return got;
}

}  // extern "C"
