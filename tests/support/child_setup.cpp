/*
 * Makes the steps a forked child runs before exec, as closures that hold copies of their arguments
 * and return false when a system call fails. Limits and mount namespaces belong to the calling
 * process and last through exec, so a step run in the test itself would change the test. The probe
 * tries the same kinds of mount in a throwaway child and gets the failing step back through a
 * pipe.
 */
#include "tests/support/child_setup.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/child_output.h"

namespace fixture {

namespace {

bool SetLimit(int resource, std::uint64_t bytes) {
  // Soft and hard limit together, so an unprivileged tool cannot raise the soft one again.
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  return setrlimit(resource, &limit) == 0;
}

}  // namespace

ChildSetup AfterWriting(unsigned long long bytes, std::function<void()> action) {
  return [=] {
    // Taken before the fork, since getpid in the watcher would give the watcher's own id; exec
    // keeps this one.
    const pid_t tool = getpid();
    const pid_t watcher = fork();
    if (watcher < 0) return false;
    if (watcher > 0) return true;
    // The test reads the tool's output until every writer has closed it.
    close(STDOUT_FILENO);
    const std::string io = "/proc/" + std::to_string(tool) + "/io";
    // At a millisecond or more a poll, the watcher gives up after about a minute if the count is
    // never reached.
    for (int polls = 0; polls < 60000; ++polls) {
      std::FILE* file = std::fopen(io.c_str(), "r");
      if (file == nullptr) _exit(0);
      char key[32];
      unsigned long long value = 0;
      unsigned long long written = 0;
      while (std::fscanf(file, "%31s %llu", key, &value) == 2) {
        // The kernel's wchar counts bytes passed to write calls, pipes included, not only what
        // reaches a disk.
        if (std::strcmp(key, "wchar:") == 0) written = value;
      }
      std::fclose(file);
      if (written >= bytes) {
        action();
        _exit(0);
      }
      usleep(1000);
    }
    _exit(0);
  };
}

ChildSetup LimitAddressSpace(std::uint64_t bytes) {
  return [bytes] { return SetLimit(RLIMIT_AS, bytes); };
}

ChildSetup LimitFileSize(std::uint64_t bytes) {
  return [bytes] { return SetLimit(RLIMIT_FSIZE, bytes); };
}

bool EnterPrivateMountNamespace() {
  // Mounts made afterwards must not travel back to the parent's namespace,
  // which shared propagation of "/" would do.
  return unshare(CLONE_NEWNS) == 0 && mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) == 0;
}

ChildSetup HideFolders(std::vector<std::string> folders) {
  return [folders] {
    if (!EnterPrivateMountNamespace()) return false;
    for (const std::string& folder : folders) {
      if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) return false;
    }
    return true;
  };
}

std::string PrivateMountsRefused() {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    close(pipeFds[0]);
    const char* step = nullptr;
    if (unshare(CLONE_NEWNS) != 0) {
      step = "unshare(CLONE_NEWNS)";
    } else if (mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) {
      step = "making / private";
    } else if (mount("tmpfs", "/tmp", "tmpfs", 0, "size=64k") != 0) {
      step = "mounting a tmpfs";
    }
    if (step != nullptr) {
      const std::string reason = std::string(step) + ": " + std::strerror(errno);
      if (write(pipeFds[1], reason.data(), reason.size()) < 0) _exit(2);
      _exit(1);
    }
    _exit(0);
  }
  // While the parent held its own write end open, the read below would never see end of file.
  close(pipeFds[1]);
  const auto [reason, status] = ReadToEndThenWait(pipeFds[0], child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
  return reason.empty() ? std::string("the probe did not finish") : reason;
}

}  // namespace fixture
