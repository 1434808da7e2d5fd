#pragma once

// Test-only: a temporary folder holding a copy of the scripted executable,
// which writes its output next to itself, and a way to run it there.

#include <map>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/child_setup.h"

namespace fixture {

// The lines the scripted executable writes for what a person sees (its
// trace): the end messages, the beep, and the first line of the failure
// step's messages, whose second line names the file.
inline const std::string kFinished = "message: 変換終了しました。";
inline const std::string kStopped = "message: 変換中止しました。";
inline const std::string kBeep = "beep: exclamation";
inline const std::string kOpenError = "message: ファイルオープンエラー！\\n";
inline const std::string kWriteError = "message: ファイル書き込みエラー！\\n";

// A file's bytes, or "<missing>" when there is none, for comparisons that
// say which.
inline Bytes FileOf(const std::string& path) { return ReadFile(path).value_or(ToBytes("<missing>")); }

// The variables that preload the library of system faults into the tool
// (system_faults.cpp), with these faults (comma-separated; none: "").
std::map<std::string, std::string> WithSystemFaults(const std::string& faults);

// The two ways an output is made: an unnamed file named when complete, and,
// where the file system has no unnamed files, a named temporary renamed
// over the name. A test of outputs runs on both, with these faults.
inline const char* const kUnnamedFiles = "";
inline const char* const kNamedTemporaries = "no-unnamed-files";

struct RunResult {
  int exitStatus;                  // -1 when the process did not exit normally
  std::vector<std::string> lines;  // standard output, one entry per line
  int signal = 0;                  // the signal that ended the process, else 0
};

class ToolFolder {
 public:
  // Copies `executable` (by default the scripted build of the tool) into a
  // new temporary folder.
  explicit ToolFolder(const std::string& executable = ScriptedExecutable());
  // The same on a tmpfs of this many bytes of its own, mounted in a mount
  // namespace that this test process enters (EnterPrivateMountNamespace):
  // what the tool writes there never reaches the disk, and a full file
  // system is this size. Throws when the system refuses the mount.
  struct OwnTmpfs {
    std::uint64_t bytes;
  };
  explicit ToolFolder(OwnTmpfs tmpfs, const std::string& executable = ScriptedExecutable());
  // The same on a file system unlike the test machine's, from an image file
  // made and mounted through FUSE for this folder alone: FAT (fusefat) or
  // exFAT (exfat-fuse, on a loop device). Throws, saying why, when the
  // system has no FUSE, no loop devices or not the programs.
  enum class ImageKind { Fat, ExFat };
  struct OwnImage {
    ImageKind kind;
  };
  explicit ToolFolder(OwnImage image, const std::string& executable = ScriptedExecutable());
  ~ToolFolder();
  ToolFolder(const ToolFolder&) = delete;
  ToolFolder& operator=(const ToolFolder&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& Executable() const { return executable_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Runs the tool with these variables added to a clean copy of this
  // process's environment: no SCRIPT_ variables, no WINEPREFIX, and HOME in
  // the folder's scratch area, unless given. `setup`, when given, runs in
  // the child before the tool starts.
  RunResult Run(const std::map<std::string, std::string>& environment, const ChildSetup& setup = {}) const;
  // The same with the tool started as `executable`, another name of it.
  RunResult RunAs(const std::string& executable, const std::map<std::string, std::string>& environment) const;
  // Runs it on an archive written to a file outside the tool's folder.
  RunResult Convert(const Bytes& archive, std::map<std::string, std::string> environment = {},
                    const ChildSetup& setup = {}) const;

  // Names of the files in the tool's folder, the executable excepted, sorted.
  std::vector<std::string> OutputFiles() const;

  // A private folder beside the tool's folder, removed with it.
  const std::string& Scratch() const { return scratch_; }

  static std::string ScriptedExecutable();

 private:
  void MakeFolders(const std::string& executable);
  RunResult RunExecutable(const std::string& executable, const std::map<std::string, std::string>& environment,
                          const ChildSetup& setup) const;
  void CleanUp();

  std::string root_;
  std::string path_;
  std::string scratch_;
  std::string executable_;
  bool mounted_ = false;
  std::string image_;  // the image file of an OwnImage folder
  std::string loop_;   // its loop device, where it has one
};

}  // namespace fixture
