#pragma once

// Runs the program's conversion inside this process, on the headless backend
// with a user of its own, into a temporary output folder of its own, and
// reports what a user would have seen and what the folder holds afterwards.
// The fuzz targets and the in-process tests share it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TForm1;

namespace sandbox {

using Bytes = std::vector<std::uint8_t>;

struct Outcome {
  std::vector<std::string> messages;  // message box texts, in order
  std::optional<int> exitStatus;      // set when the program ended the process
  int progressPosition = 0;
  int progressMax = 0;
  std::vector<std::string> files;   // the output folder's entries, sorted
  std::vector<std::string> strays;  // anything new outside the output folder
};

class ConversionSandbox {
 public:
  // A new temporary folder holding the output folder, a working folder that
  // becomes the current one while the program runs, and the archive file.
  ConversionSandbox();
  ~ConversionSandbox();
  ConversionSandbox(const ConversionSandbox&) = delete;
  ConversionSandbox& operator=(const ConversionSandbox&) = delete;

  // Converts these archive bytes as the driver does for a picked file.
  Outcome Convert(const Bytes& archive);

  // The output folder, as a prefix for its files' names.
  std::string OutputPrefix() const { return output_ + "/"; }

  // Runs `action` on a new main window whose BaseDir is the output folder.
  // The output folder is emptied first; the process end of the failure step
  // stops the action and is reported in the outcome.
  Outcome Run(const std::function<void(TForm1&)>& action);

  // The user clicks the window's 中止 at the event processing `rounds` from
  // now (0: the next); nullopt: never. For the action of Run.
  void StopAfter(std::optional<unsigned long long> rounds);

  std::optional<Bytes> ReadOutput(const std::string& name) const;
  const std::string& ArchivePath() const { return archivePath_; }

 private:
  std::string root_;
  std::string output_;
  std::string work_;
  std::string archivePath_;
};

// Makes every file this process writes fail beyond `bytes`, as a full disk
// would. A hostile entry may declare gigabytes of output, which the program
// rightly streams to disk; under a fuzzer that would fill the disk.
void CapFileSize(std::uint64_t bytes);

}  // namespace sandbox
