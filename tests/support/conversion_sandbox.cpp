#include "tests/support/conversion_sandbox.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

#include "app/Unit1.h"
#include "platform/window/application.h"
#include "platform/window/headless/headless_user.h"
#include "tests/support/archive_builder.h"
#include "tests/support/window_buttons.h"

namespace fs = std::filesystem;

namespace sandbox {

namespace {

const char kArchiveName[] = "archive.dat";
const char kOutputName[] = "out";
const char kWorkName[] = "work";

// The failure step ends the process through Halt; here it unwinds back to
// Run instead, closing every stream and freeing every buffer on its way, as
// the process end would have.
struct Halted {
  int status;
};

// The person at the window while an action runs: cancels the dialog,
// presses OK on every message box, keeps their texts, and clicks 中止 when
// told to.
class SandboxUser final : public vcl::headless::User {
 public:
  void WindowShown(vcl::TForm&) override {}
  bool PickFile(const vcl::backend::OpenDialogRequest&, std::string&) override { return false; }
  void MessageShown(const std::string& text) override { messages.push_back(text); }
  void ProcessEnding(int status) override { throw Halted{status}; }

  void EventsProcessed() override {
    if (stopAt && rounds == *stopAt && form != nullptr) fixture::PressButton(*form, fixture::kStopCaption);
    ++rounds;
  }

  std::vector<std::string> messages;
  vcl::TForm* form = nullptr;
  unsigned long long rounds = 0;
  std::optional<unsigned long long> stopAt;
};

SandboxUser& User() {
  static SandboxUser user;
  return user;
}

// Restores the current folder however the action ends.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& path) : previous_(fs::current_path()) { fs::current_path(path); }
  ~WorkingFolder() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  fs::path previous_;
};

}  // namespace

ConversionSandbox::ConversionSandbox() {
  std::string pattern = (fs::temp_directory_path() / "portemina-sandbox-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  output_ = root_ + "/" + kOutputName;
  work_ = root_ + "/" + kWorkName;
  archivePath_ = root_ + "/" + kArchiveName;
  fs::create_directory(output_);
  fs::create_directory(work_);

  // The application object comes up once per process, as in the program.
  static const bool initialized = [] {
    vcl::Application->Initialize();
    return true;
  }();
  (void)initialized;
  vcl::headless::SetUser(&User());
}

ConversionSandbox::~ConversionSandbox() {
  vcl::headless::SetUser(nullptr);
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

Outcome ConversionSandbox::Convert(const Bytes& archive) {
  fixture::WriteFile(archivePath_, archive);
  return Run([this](TForm1& form) {
    // What the window does before it calls the driver.
    form.StopRequested = false;
    form.ProgressBar->Max = 0;
    form.ProgressBar->Position = 0;
    form.ConvertArchive(archivePath_);
  });
}

Outcome ConversionSandbox::Run(const std::function<void(TForm1&)>& action) {
  std::vector<fs::path> previous;
  for (const auto& entry : fs::directory_iterator(output_)) previous.push_back(entry.path());
  for (const fs::path& path : previous) fs::remove_all(path);
  SandboxUser& user = User();
  user.messages.clear();
  user.rounds = 0;
  user.stopAt.reset();

  Outcome outcome;
  {
    auto form = std::make_unique<TForm1>(nullptr);
    form->BaseDir = OutputPrefix();
    user.form = form.get();
    WorkingFolder inWork(work_);
    try {
      action(*form);
    } catch (const Halted& halted) {
      outcome.exitStatus = halted.status;
    }
    user.form = nullptr;
    user.stopAt.reset();
    outcome.progressPosition = form->ProgressBar->Position;
    outcome.progressMax = form->ProgressBar->Max;
  }
  outcome.messages = std::exchange(user.messages, {});

  for (const auto& entry : fs::directory_iterator(output_)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && !entry.is_symlink()) {
      outcome.files.push_back(name);
    } else {
      outcome.strays.push_back(std::string(kOutputName) + "/" + name);
    }
  }
  for (const auto& entry : fs::directory_iterator(root_)) {
    const std::string name = entry.path().filename().string();
    if (name != kOutputName && name != kWorkName && name != kArchiveName) outcome.strays.push_back(name);
  }
  for (const auto& entry : fs::directory_iterator(work_)) {
    outcome.strays.push_back(std::string(kWorkName) + "/" + entry.path().filename().string());
  }
  std::sort(outcome.files.begin(), outcome.files.end());
  std::sort(outcome.strays.begin(), outcome.strays.end());
  return outcome;
}

void ConversionSandbox::StopAfter(std::optional<unsigned long long> rounds) {
  SandboxUser& user = User();
  user.stopAt = rounds ? std::optional<unsigned long long>(user.rounds + *rounds) : std::nullopt;
}

std::optional<Bytes> ConversionSandbox::ReadOutput(const std::string& name) const {
  return fixture::ReadFile(output_ + "/" + name);
}

void CapFileSize(std::uint64_t bytes) {
  // Without this the kernel would end the process with SIGXFSZ at the limit;
  // ignored, the write fails with EFBIG and the program sees a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("getrlimit(RLIMIT_FSIZE) failed");
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit(RLIMIT_FSIZE) failed");
}

}  // namespace sandbox
