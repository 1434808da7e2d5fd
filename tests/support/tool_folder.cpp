/*
 * Puts a copy of an executable into a folder of its own, on the ordinary temporary file system, on
 * a private tmpfs or on a FAT or exFAT image mounted through FUSE, and runs it as a child process.
 * The constructors mount over the root first and create the tool and scratch folders afterwards,
 * so that both lie on the mounted file system. A run assembles the child's environment, reads its
 * standard output through a pipe and returns the lines with the exit status or signal. CleanUp
 * undoes whatever was mounted, for the destructor and for an image constructor that fails.
 */
#include "tests/support/tool_folder.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/child_output.h"

extern char** environ;

namespace fs = std::filesystem;

namespace fixture {

std::string ToolFolder::ScriptedExecutable() { return PORTEMINA_SCRIPTED_EXE; }

std::map<std::string, std::string> WithSystemFaults(const std::string& faults) {
  // A sanitized tool would otherwise refuse to start with a library loaded
  // before the sanitizers' runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // RunExecutable lets these values replace inherited ones, so the ASAN_OPTIONS already set are
  // carried along in front.
  return {{"LD_PRELOAD", PORTEMINA_SYSTEM_FAULTS},
          {"SYSTEM_FAULTS", faults},
          {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"}};
}

namespace {

// mkdtemp fills in the X's in place, so the pattern is the new folder's path afterwards.
std::string NewTemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "portemina-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Runs a program of the system and waits for it; its standard output, when
// asked for, else nothing of what it says. False when it could not be
// started or did not succeed.
bool RunProgram(const std::vector<std::string>& command, std::string* output = nullptr) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(output != nullptr ? pipeFds[1] : null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    dup2(null, STDIN_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; the nonzero status makes the parent return false.
    _exit(127);
  }
  // While the parent held its own write end open, reading the pipe would never come to an end.
  close(pipeFds[1]);
  const fixture::ChildOutput ended = fixture::ReadToEndThenWait(pipeFds[0], child);
  // Only the first line is kept, without its line end: "/dev/loop0\n" becomes "/dev/loop0", which
  // can be passed on as an argument.
  if (output != nullptr) *output = ended.text.substr(0, ended.text.find('\n'));
  return WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0;
}

// Mounted through FUSE, as its daemon says, not the folder under it.
bool IsFuseMount(const std::string& folder) {
  struct statfs info;
  return statfs(folder.c_str(), &info) == 0 && info.f_type == 0x65735546;
}

}  // namespace

// A size of zero asks for no tmpfs, which leaves the root an ordinary folder.
ToolFolder::ToolFolder(const std::string& executable) : ToolFolder(OwnTmpfs{0}, executable) {}

ToolFolder::ToolFolder(OwnTmpfs tmpfs, const std::string& executable) : root_(NewTemporaryFolder()) {
  if (tmpfs.bytes != 0) {
    const std::string options = "size=" + std::to_string(tmpfs.bytes);
    if (!EnterPrivateMountNamespace() || mount("tmpfs", root_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      // No destructor runs for a constructor that throws, so the still empty folder is removed
      // here.
      fs::remove(root_);
      throw std::runtime_error("a tmpfs of its own cannot be mounted here");
    }
    mounted_ = true;
  }
  MakeFolders(executable);
}

ToolFolder::ToolFolder(OwnImage image, const std::string& executable) : root_(NewTemporaryFolder()) {
  // Beside the root and not in it, because the mount will cover what the root holds.
  image_ = root_ + ".img";
  // Usable at every stage below: CleanUp ignores errors and skips the loop device while loop_ is
  // empty.
  const auto refuse = [&](const std::string& why) {
    CleanUp();
    throw std::runtime_error(why);
  };
  if (access("/dev/fuse", R_OK | W_OK) != 0) refuse("no /dev/fuse to mount a FUSE file system with");
  // Room for a sanitized build of the tool and what the tests write.
  if (!RunProgram({"truncate", "-s", "256M", image_})) refuse("no image file can be made");
  if (image.kind == ImageKind::Fat) {
    if (!RunProgram({"mkfs.vfat", image_})) refuse("mkfs.vfat (dosfstools) cannot make a FAT image");
    if (!RunProgram({"fusefat", "-o", "rw+", image_, root_})) refuse("fusefat cannot mount the FAT image");
  } else {
    if (!RunProgram({"mkfs.exfat", image_})) refuse("mkfs.exfat (exfatprogs) cannot make an exFAT image");
    // exfat-fuse mounts block devices only.
    if (!RunProgram({"losetup", "-f", "--show", image_}, &loop_) || loop_.empty()) {
      // A failed losetup may have left text in loop_, which CleanUp would take for a device to
      // detach.
      loop_.clear();
      refuse("no loop device for the exFAT image");
    }
    if (!RunProgram({"mount.exfat-fuse", loop_, root_})) refuse("mount.exfat-fuse cannot mount the exFAT image");
  }
  // Without this check, a mount that did not take effect would let the tests run on the folder
  // underneath.
  if (!IsFuseMount(root_)) refuse("the image is not mounted where it was asked to be");
  try {
    MakeFolders(executable);
  } catch (...) {
    CleanUp();
    throw;
  }
}

void ToolFolder::MakeFolders(const std::string& executable) {
  path_ = root_ + "/tool";
  scratch_ = root_ + "/scratch";
  fs::create_directory(path_);
  fs::create_directory(scratch_);
  executable_ = path_ + "/" + fs::path(executable).filename().string();
  // Copied through the program: FUSE file systems may not copy inside the
  // system, nor keep permissions (FAT's files can all be run).
  WriteFile(executable_, ReadFile(executable).value());
  std::error_code ignored;
  fs::permissions(executable_, fs::status(executable).permissions(), ignored);
}

ToolFolder::~ToolFolder() { CleanUp(); }

void ToolFolder::CleanUp() {
  std::error_code ignored;
  if (!image_.empty()) {
    // The image goes whole; its daemon ends with the unmount.
    // A daemon that died leaves a mount that is no longer FUSE's to see.
    if (umount2(root_.c_str(), MNT_DETACH) != 0) RunProgram({"fusermount", "-u", "-z", root_});
    // After the unmount, as the mount uses the device, and before the image file behind it is
    // removed.
    if (!loop_.empty()) RunProgram({"losetup", "-d", loop_});
    fs::remove(image_, ignored);
    // Removes an empty folder only, so if the unmount failed, nothing inside the mount is deleted.
    fs::remove(root_, ignored);
    return;
  }
  // An ordinary user cannot remove files from a folder without write permission, so the owner's
  // rights are restored first.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
  // remove_all empties the tmpfs but cannot remove a folder that is a mount point, so the root
  // itself goes after the unmount.
  if (mounted_) {
    umount2(root_.c_str(), MNT_DETACH);
    fs::remove(root_, ignored);
  }
}

RunResult ToolFolder::RunAs(const std::string& executable,
                            const std::map<std::string, std::string>& environment) const {
  return RunExecutable(executable, environment, {});
}

RunResult ToolFolder::Run(const std::map<std::string, std::string>& environment, const ChildSetup& setup) const {
  return RunExecutable(executable_, environment, setup);
}

RunResult ToolFolder::RunExecutable(const std::string& executable,
                                    const std::map<std::string, std::string>& environment,
                                    const ChildSetup& setup) const {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::size_t eq = entry.find('=');
    // Dropped so that only the caller's `environment` can set them. The lengths 7 and 11 cover the
    // whole prefixes; with its "=", the second matches that one name and no longer one.
    if (eq == std::string::npos || entry.compare(0, 7, "SCRIPT_") == 0 || entry.compare(0, 11, "WINEPREFIX=") == 0) {
      continue;
    }
    vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Set before the caller's variables are applied, so a test can still name another HOME.
  vars["HOME"] = scratch_;
  for (const auto& [name, value] : environment) vars[name] = value;

  std::vector<std::string> envStrings;
  for (const auto& [name, value] : vars) envStrings.push_back(name + "=" + value);
  // envp points into envStrings, so it is filled only once that vector has stopped growing.
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    // The tool runs where a user would start it: from anywhere but its folder.
    if (chdir(scratch_.c_str()) != 0) _exit(126);
    // Runs last before execve, with the scratch folder current and standard output already in the
    // pipe. A refusal, like the 126 and 127 around it, reaches the caller as an ordinary exit
    // status.
    if (setup && !setup()) _exit(kChildSetupRefused);
    char* argv[] = {const_cast<char*>(executable.c_str()), nullptr};
    execve(executable.c_str(), argv, envp.data());
    _exit(127);
  }
  close(pipeFds[1]);
  const auto [text, status] = fixture::ReadToEndThenWait(pipeFds[0], child);

  // A child that exits with 3 gives 3 and signal 0; one ended by SIGKILL gives -1 and signal 9.
  RunResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
  std::size_t start = 0;
  // A final line end adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives
  // "a", "" and "b".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    result.lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

RunResult ToolFolder::Convert(const Bytes& archive, std::map<std::string, std::string> environment,
                              const ChildSetup& setup) const {
  const std::string archivePath = scratch_ + "/archive.dat";
  WriteFile(archivePath, archive);
  // emplace leaves an existing value alone, so a test that sets SCRIPT_OPEN_FILE itself, even to
  // nothing, keeps its choice.
  environment.emplace("SCRIPT_OPEN_FILE", archivePath);
  return Run(environment, setup);
}

std::vector<std::string> ToolFolder::OutputFiles() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    // Both paths are built from path_, so comparing them leaves out exactly the tool's own copy.
    if (entry.path() != executable_) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fixture
